/*
 * Splits every equation into its derivative term and the rest, and reports per scalar element
 * which equations are affine in a given sense. The constructor does the shared work: masses_,
 * rests_ and sizes_ run index for index with the equations, and varying_ keeps what constant
 * coefficients cannot explain. slfLinear works on varying_, whereas scalableLinear starts again
 * from rests_, because its notion of a fixed value differs.
 */
#include "xform/linear_flags.hpp"

#include "xform/decomposed_terms.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;
using Level = variability::Id;

namespace {

/// The variability of a value in a scalable build, where a parameter is either fixed for good or free. So is
/// then a mode or a cache that rests on fixed parameters alone.
struct ValueMapVariability {
  boost::unordered_set<ValuePath> const& scalableParameters;

  boost::optional<Level> operator()(ValuePath const& path, Value const& value) const {
    // A value with a definition gets no level here, so that its level can follow from what the
    // definition uses.
    if (defining_expression(value)) return boost::none;
    bool const isFixed =
        value.is<ConstantValue>() || (value.is<Parameter>() && scalableParameters.count(path) == 0);
    return isFixed ? Level::constant : Level::continuous;
  }
};

ExpressionTest is_slf_leaf(Values const& values, qbf::SequenceSet<ValuePath> const& intermediates) {
  return [isDynamic = is_dynamic_leaf(values), intermediates](Expression const& e) {
    return isDynamic(e) || (e.is<ValuePath>() && intermediates.contains(e.get<ValuePath>()));
  };
}

}  // namespace

LinearFlags::LinearFlags(AnalysedSystem const& analysed, qbf::SequenceSet<ValuePath> const& slfIntermediates)
    : analysed_(analysed),
      residuals_(residuals_of(analysed.system.equations)),
      isSlfLeaf_(is_slf_leaf(analysed.system.values, slfIntermediates)) {
  for (Equation const& equation : analysed.system.equations) {
    ResidualTerms const terms = residual_terms(equation);
    // An equation without a derivative still takes a slot, left empty, so that index i means the
    // same equation in every vector.
    masses_.push_back(boost::make_optional(terms.hasMass(), terms.mass));
    rests_.push_back(terms.rest);
    sizes_.push_back(scalar_count(analysed.types(terms.mass)));
  }
  Terms const algebraic = terms_where(residuals_, [&](std::size_t i) { return !masses_[i]; });
  ExpressionTest const isConstant = variability_at_most(Level::constant, analysed.variabilities);
  varying_ = extract_affine_pieces(algebraic, analysed, isConstant, isSlfLeaf_).remainderParts;
}

std::vector<bool> LinearFlags::slfLinear(Level level) const {
  AffinePieces const parts = extract_affine_pieces(
      varying_, analysed_, variability_at_most(level, analysed_.variabilities), isSlfLeaf_);
  // An empty varying_[i] marks an equation with a derivative or one already affine with constant
  // coefficients. So x - 3 is not flagged, but p·x - 3 is once the level admits p.
  return perElement([&](std::size_t i) { return varying_[i] && !parts.remainderParts[i]; });
}

std::vector<bool> LinearFlags::scalableLinear(
    PathSet& variables, boost::unordered_set<ValuePath> const& scalableParameters) const {
  Values const& values = analysed_.system.values;
  add_continuous_values(masses_, values, variables);
  ExpressionTest const isFixed = variability_at_most(
      Level::constant, system_variabilities(values, ValueMapVariability{scalableParameters}));
  AffinePieces const parts = extract_affine_pieces(rests_, analysed_, isFixed, is_dynamic_leaf(values));
  // The whole residuals are searched, so a variable in the affine part of such an equation is
  // added too.
  add_continuous_values(with_remainder(residuals_, parts), values, variables);
  return perElement([&](std::size_t i) { return !masses_[i] && !parts.remainderParts[i]; });
}

}  // namespace corvanta::compiler::core
