/*
 * Registers the mass matrix of the expanded equations, its derivatives by states, discrete values,
 * inputs and time, its differences by parameters, and a boolean matrix that tells which blocks
 * vary. They all start from `equation_mass_matrix_rows`, so row i is equation i, except in the
 * parameter differences, where a row is a stored entry of the flattened matrix. An instance part
 * that needs rows gets the same row function as the system part, so that the two agree.
 */
#include "methods/empty_subsystem_matrix_info.hpp"
#include "methods/mass_matrix_info.hpp"
#include "methods/matrix_difference.hpp"
#include "methods/matrix_flatten.hpp"
#include "methods/method_table.hpp"

namespace corvanta::compiler::core {
namespace {

RowMaps equation_mass_matrix_rows(BuildContext const& context, DependencyValues const&) {
  return qbf::transformed(context.expandedEquations(), [](ExpandedEquation const& e) {
    return std::pair(e.massCoefficients(), e.size().numElements());
  });
}

/// A row of a mass matrix, with each element of a block replaced by whether the block is not constant.
struct VMMRowFcn {
  RowInfo operator()(std::size_t i) const {
    RowInfo row = massRow(i);
    // `row` belongs to this call, so its blocks can be overwritten in place without touching the
    // mass matrix.
    for (auto& [variable, block] : row.entries) {
      std::size_t const count =
          context.expressionType()(block).get<lang::core::ArrayType>().size().numElements();
      bool const varies = context.variabilities()(block) > mf::core::variability::Id::constant;
      // The result is a flat matrix and not the block's own shape: a varying 2 by 3 block becomes
      // a 1 by 6 matrix of true.
      block = lang::core::make_uniform(lang::core::matrix_type(1, count, Ground::boolean), varies);
    }
    return row;
  }

  SparseMatrixConstructor::RowFcn massRow;
  // A reference, so the row function must not be called after the build context is gone.
  BuildContext const& context;
};

struct VMMMatrixInfo {
  MatrixInfo operator()(BuildContext const& context, DependencyValues const& dependencies) const {
    MatrixInfo const mass = MassMatrixInfo{rows}(context, dependencies);
    // Row count and columns are taken over unchanged, so the flags have the block layout of M.
    return {mass.rows, mass.columns, VMMRowFcn{mass.rowFcn, context}};
  }

  RowMapsFcn rows;
};

}  // namespace

void register_mass_matrix_methods(MethodTable& table) {
  constexpr auto mass = equation_mass_matrix_rows;
  EmptySubsystemMassMatrixInfo const uncoupledRows{mass};
  SubsystemMassMatrixDerivativeInfoFcn const coupledMass(mass, SVPVarsizeExtractor());
  SubsystemMassMatrixDerivativeInfoFcn const uncoupledMass(mass, EmptyVarsizeExtractor());
  // Has to flatten the same rows as the builder of DPM, or the two parts would differ in row
  // count.
  EmptySubsystemMatrixInfo const uncoupledEntries{MatrixFlattenBuilder{mass}};

  table.sparse(TV_DS_METHOD_M, MassMatrixInfo{mass}, uncoupledRows);
  table.pattern(TV_DS_METHOD_M_P, TV_DS_METHOD_M);
  table.massDerivative(TV_DS_METHOD_DXM, mass, byStates, coupledMass);
  table.pattern(TV_DS_METHOD_DXM_P, TV_DS_METHOD_DXM);
  table.massDerivative(TV_DS_METHOD_DDM, mass, byDiscretes, uncoupledMass);
  table.pattern(TV_DS_METHOD_DDM_P, TV_DS_METHOD_DDM);
  table.massDerivative(TV_DS_METHOD_DUM, mass, byInputs, uncoupledMass);
  table.pattern(TV_DS_METHOD_DUM_P, TV_DS_METHOD_DUM);
  table.massDerivative(TV_DS_METHOD_DTM, mass, byTime, sharedTimeColumn);
  table.pattern(TV_DS_METHOD_DTM_P, TV_DS_METHOD_DTM);
  table.sparse(TV_DS_METHOD_DPM, MatrixDifferenceBuilder{mass, byParameters}, uncoupledEntries);
  table.pattern(TV_DS_METHOD_DPM_P, TV_DS_METHOD_DPM);
  table.sparse(TV_DS_METHOD_VMM, VMMMatrixInfo{mass}, uncoupledRows, Ground::boolean);
}

}  // namespace corvanta::compiler::core
