#pragma once

#include <vector>

#include <boost/unordered/unordered_set.hpp>

#include "xform/affine_pieces.hpp"

namespace corvanta::compiler::core {

/// Classifies the equations of a decomposed system, which must outlive it. Each result has one flag per
/// scalar element of the equations, in order.
class LinearFlags {
 public:
  /// `slfIntermediates` are the intermediates that `slfLinear` takes for unknowns in place of following them.
  LinearFlags(AnalysedSystem const& analysed,
              qbf::SequenceSet<lang::core::ValuePath> const& slfIntermediates);

  /// The equation has no derivative, and is affine with coefficients up to `level` that are not all constant.
  std::vector<bool> slfLinear(mf::core::variability::Id level) const;

  /// The equation has no derivative, and is affine with coefficients that rest on constants and on parameters
  /// outside `scalableParameters` alone. Adds to `variables` the continuous values of the derivative terms,
  /// and of the equations whose other terms are not affine in that way.
  std::vector<bool> scalableLinear(
      mf::core::PathSet& variables,
      boost::unordered_set<lang::core::ValuePath> const& scalableParameters) const;

  /// `flagOf(i)` for each element of each equation i.
  template <class Predicate>
  std::vector<bool> perElement(Predicate flagOf) const {
    std::vector<bool> flags;
    for (std::size_t i = 0; i < sizes_.size(); ++i) flags.insert(flags.end(), sizes_[i], flagOf(i));
    return flags;
  }

 private:
  AnalysedSystem const& analysed_;
  Terms residuals_;
  Terms masses_;
  Terms rests_;
  std::vector<std::size_t> sizes_;
  mf::core::ExpressionTest isSlfLeaf_;
  /// Of each equation without a derivative, the terms that are not affine with constant coefficients.
  Terms varying_;
};

}  // namespace corvanta::compiler::core
