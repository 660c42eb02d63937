#pragma once

#include "mf/model_error.hpp"
#include "mf/search.hpp"
#include "mf/secondary.hpp"
#include "xform/analysed_system.hpp"

namespace corvanta::compiler::core {

/// A list of terms, in which an absent one is zero.
using Terms = qbf::SharedVector<boost::optional<mf::core::Expression>>;

/// The expressions of a list of equations of any kind.
template <class Equations>
Terms residuals_of(Equations const& equations) {
  return transformed(equations,
                     [](auto const& equation) { return boost::make_optional(equation.expression); });
}

/// The term, or zeros of `type` if it is absent.
mf::core::Expression value_or_constant(boost::optional<mf::core::Expression> const& term,
                                       lang::core::Type const& type);

/// Entry i of the three lists adds up to input i.
struct AffinePieces {
  Terms independentParts;  ///< The terms without a leaf.
  Terms affineParts;       ///< Leaves times coefficients.
  Terms remainderParts;    ///< Absent exactly if the input is affine.
};

/// Splits each input, following intermediates. The pieces of an intermediate that splits are named by
/// `pieces`; without one they are written in its place, so that the parts need no new value.
AffinePieces extract_affine_pieces(Terms const& inputs, AnalysedSystem const& analysed,
                                   mf::core::ExpressionTest const& coefficientTest,
                                   mf::core::ExpressionTest const& leafTest,
                                   mf::core::SecondaryVariableFactory* pieces = nullptr);

/// The split whose leaves are the time derivatives. Throws a `ModelError` that names a derivative of anything
/// but one of the system's own states, for which a mass matrix has no column.
AffinePieces extract_derivative_terms(Terms const& inputs, AnalysedSystem const& analysed,
                                      mf::core::SecondaryVariableFactory* pieces = nullptr);

/// "UnsupportedMassMatrix", with the first origin in `remainder`, the term that is not affine in the
/// derivatives, as its cause; if it has none, a second cause names the equation that holds it.
qbf::MessageException unsupported_mass_matrix_exception(mf::core::Expression const& remainder,
                                                        mf::core::Notes const& notes,
                                                        mf::core::ListedObject const& equation);

/// Adds to `used` the continuous values that the terms use, themselves or through intermediates.
void add_continuous_values(Terms const& terms, mf::core::Values const& values, mf::core::PathSet& used);

/// The entries of `terms` for whose index `keep` holds, each in its place; the others are absent.
template <class Predicate>
Terms terms_where(Terms const& terms, Predicate keep) {
  Terms kept;
  kept.reserve(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) kept.push_back(keep(i) ? terms[i] : boost::none);
  return kept;
}

/// The entries of `residuals` for which an extraction left a remainder.
inline Terms with_remainder(Terms const& residuals, AffinePieces const& pieces) {
  return terms_where(residuals, [&](std::size_t i) { return pieces.remainderParts[i].has_value(); });
}

}  // namespace corvanta::compiler::core
