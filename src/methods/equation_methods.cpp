/*
 * Registers the methods that describe the expanded equations: residual values, Jacobian and linear
 * coefficient blocks, and flags. The lists and matrices built here follow the order of
 * `context.expandedEquations()`, and a matrix row stands for a whole equation together with its
 * element count, not for a single element. Coefficient matrices come straight from the blocks an
 * equation stores, while other derivatives are requested from the table by naming what to
 * differentiate and the columns to differentiate by.
 */
#include "methods/constant_method_builder.hpp"
#include "methods/empty_subsystem_matrix_info.hpp"
#include "methods/matrix_difference.hpp"
#include "methods/matrix_flatten.hpp"
#include "methods/matrix_method.hpp"
#include "methods/method_table.hpp"
#include "methods/total_derivative.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions expanded_equation_values(BuildContext const& context, DependencyValues const&) {
  return qbf::transformed(context.expandedEquations(),
                          [](ExpandedEquation const& e) { return e.fExpression(); });
}

// Pairs `expression()`, not the `fExpression()` that F returns, with the element count. The two
// total derivative methods are built from this list.
SizedValues expanded_equation_sized_values(BuildContext const& context, DependencyValues const&) {
  return qbf::transformed(context.expandedEquations(), [](ExpandedEquation const& e) {
    return std::pair(e.expression(), e.size().numElements());
  });
}

// Row access shared by the coefficient matrices; the member pointer picks which blocks are read.
// Row i is equation i, so an equation of 3 elements is one row of size 3 and adds 1 to `rowCount`.
template <auto coefficients>
struct AccessEquations {
  static std::size_t rowCount(BuildContext const& context) { return context.expandedEquations().size(); }
  static RowInfo row(BuildContext const& context, std::size_t i) {
    ExpandedEquation const& equation = context.expandedEquations()[i];
    return {(equation.*coefficients)(), equation.size().numElements()};
  }
};
using AccessDxf = AccessEquations<&ExpandedEquation::dxfCoefficients>;
using AccessA = AccessEquations<&ExpandedEquation::aCoefficients>;

template <TvDynamicSystemInputIdTag input>
using NonLinearDeriv = MatrixMethod<input, AccessDxf>;
template <TvDynamicSystemInputIdTag input>
using LinearMatrix = MatrixMethod<input, AccessA>;

/// The rows of DXF in the columns of the system's own states.
struct DDxfBuilder {
  RowMaps operator()(BuildContext const& context, DependencyValues const&) const {
    return qbf::transformed(context.expandedEquations(), [&](ExpandedEquation const& equation) {
      // The row is made before its blocks are filtered, so an equation with no state block still
      // keeps its place and its size.
      RowMaps::value_type row{{}, equation.size().numElements()};
      for (auto const& [variable, block] : equation.dxfCoefficients()) {
        // A block is kept only if its variable holds a `ValuePath` that has a position in the
        // variable data. Other kinds of variable give a null pointer here and are passed over.
        auto const* const value = variable.getIf<mf::core::GeneralValuePathVar>();
        auto const* const path = value ? value->path.getIf<ValuePath>() : nullptr;
        if (path && context.variableData().position(*path)) row.first.emplace(*path, block);
      }
      return row;
    });
  }
};

// Gives the columns of DNF, which differentiates F by these pairs instead of by one of the usual
// inputs.
VarSizePairs ExtendedJacobianExtractPairs(BuildContext const& context) {
  return context.extendedJacobianData().extractPairs;
}

/// Per element of `values`: whether it is not constant.
Expressions build_variability_flags(SizedValues const& values,
                                    mf::core::ExpressionVariability const& variabilities) {
  return per_element<bool>(values, [&](auto const& value) {
    // One comparison decides for the whole value: an equation of 3 elements that varies gives 3
    // true flags.
    return std::pair(variabilities(value.first) > mf::core::variability::Id::constant, value.second);
  });
}

Expressions mode_variability_values(BuildContext const& context, DependencyValues const&) {
  // Variability is judged on `fExpression()`, as returned by F, so the flags describe F and not
  // `expression()`.
  SizedValues const values = qbf::transformed(context.expandedEquations(), [](ExpandedEquation const& e) {
    return std::pair(e.fExpression(), e.size().numElements());
  });
  return build_variability_flags(values, context.variabilities());
}

Expressions slf_equation_flags(BuildContext const& context, DependencyValues const&) {
  return per_element<bool>(context.expandedEquations(), [](ExpandedEquation const& e) {
    return std::pair(e.isSlf(), e.size().numElements());
  });
}

// Hands on a stored flag vector of the extended Jacobian data. No element counts enter here,
// unlike in `slf_equation_flags`, which states a size with each flag, so the vector's own length
// and order decide the result.
template <std::vector<bool> ExtendedJacobianData::*flags>
struct AccessFlags {
  Expressions operator()(BuildContext const& context, DependencyValues const&) const {
    return constant_column(context.extendedJacobianData().*flags);
  }
};
using AccessEqNonlinear = AccessFlags<&ExtendedJacobianData::eqNonlinear>;
using AccessEqSwitchedLinear = AccessFlags<&ExtendedJacobianData::eqSwitchedLinear>;
using AccessEqParameterLinear = AccessFlags<&ExtendedJacobianData::eqParameterLinear>;
using AccessEqScalableLinear = AccessFlags<&ExtendedJacobianData::eqScalableLinear>;

}  // namespace

void register_equation_methods(MethodTable& table) {
  constexpr auto states = TV_DS_INPUT_STATES, inputs = TV_DS_INPUT_INPUTS, time = TV_DS_INPUT_TIME;
  constexpr auto byNonlinear = ExtendedJacobianExtractPairs;
  constexpr auto residuals = expanded_equation_sized_values;
  TotalDerivativeSubsystemMatrixInfo const coupledResiduals{false, SVPVarsizeExtractor(), residuals};
  // The system part of DPDXF and this instance part both flatten the rows of `DDxfBuilder`, so
  // their row counts agree. A change to the rows of one has to be made in the other.
  EmptySubsystemMatrixInfo const uncoupledEntries{MatrixFlattenBuilder{DDxfBuilder()}};

  table.real(TV_DS_METHOD_F, expanded_equation_values);
  // DXF, DUF and DTF read the same `dxfCoefficients()` and differ by input tag; A, B and C below
  // do the same with `aCoefficients()`.
  table.sparse(TV_DS_METHOD_DXF, NonLinearDeriv<states>(), CoupledRows<AccessDxf>());
  table.pattern(TV_DS_METHOD_DXF_P, TV_DS_METHOD_DXF);
  table.sparse(TV_DS_METHOD_DUF, NonLinearDeriv<inputs>(), UncoupledRows<AccessDxf>());
  table.pattern(TV_DS_METHOD_DUF_P, TV_DS_METHOD_DUF);
  table.sparse(TV_DS_METHOD_DTF, NonLinearDeriv<time>(), sharedTimeColumn);
  table.pattern(TV_DS_METHOD_DTF_P, TV_DS_METHOD_DTF);
  table.derivative(TV_DS_METHOD_DDF, TV_DS_METHOD_F, byDiscretes, uncoupled_derivative());
  table.pattern(TV_DS_METHOD_DDF_P, TV_DS_METHOD_DDF);
  table.sparse(TV_DS_METHOD_A, LinearMatrix<states>(), CoupledRows<AccessA>());
  table.pattern(TV_DS_METHOD_A_P, TV_DS_METHOD_A);
  table.sparse(TV_DS_METHOD_B, LinearMatrix<inputs>(), UncoupledRows<AccessA>());
  table.pattern(TV_DS_METHOD_B_P, TV_DS_METHOD_B);
  table.sparse(TV_DS_METHOD_C, LinearMatrix<time>(), sharedTimeColumn);
  table.pattern(TV_DS_METHOD_C_P, TV_DS_METHOD_C);
  // Both total derivatives must be given the same `residuals` for the system and the instance
  // part, or their rows would no longer correspond. By inputs, the instance rows have no entries.
  table.totalDerivative(TV_DS_METHOD_TDUF_P, residuals, byInputs, false, EmptySubsystemMatrixInfo{residuals});
  table.totalDerivative(TV_DS_METHOD_TDXF_P, residuals, byStates, false, coupledResiduals);
  table.derivative(TV_DS_METHOD_DWF, TV_DS_METHOD_F, byDelayed, uncoupled_derivative());
  table.pattern(TV_DS_METHOD_DWF_P, TV_DS_METHOD_DWF);
  table.sparse(TV_DS_METHOD_DPDXF, MatrixDifferenceBuilder{DDxfBuilder(), byParameters}, uncoupledEntries);
  table.pattern(TV_DS_METHOD_DPDXF_P, TV_DS_METHOD_DPDXF);
  table.constant<ModeVariabilityBuilder>(TV_DS_METHOD_VMF, mode_variability_values);
  table.constant<SlfBuilder>(TV_DS_METHOD_SLF, slf_equation_flags);
  table.extendedDerivative(TV_DS_METHOD_DNF, TV_DS_METHOD_F, byNonlinear, uncoupled_derivative());
  table.pattern(TV_DS_METHOD_DNF_P, TV_DS_METHOD_DNF);
  table.constant<VxBuilder>(TV_DS_METHOD_EQ_NONLINEAR, AccessEqNonlinear());
  table.constant<VxBuilder>(TV_DS_METHOD_EQ_SWITCHED_LINEAR, AccessEqSwitchedLinear());
  table.constant<VxBuilder>(TV_DS_METHOD_EQ_PARAMETER_LINEAR, AccessEqParameterLinear());
  table.constant<VxBuilder>(TV_DS_METHOD_EQ_SCALABLE_LINEAR, AccessEqScalableLinear());
}

}  // namespace corvanta::compiler::core
