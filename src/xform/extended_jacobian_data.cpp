#include "xform/extended_jacobian_data.hpp"

#include "mf/extract.hpp"
#include "xform/linear_flags.hpp"
#include "xform/term_tests.hpp"
#include "xform/typed_intermediates.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;
using Level = variability::Id;

namespace {

/// Tells whether an expression, with every intermediate in it taken for an unknown, is not affine with
/// coefficients up to `level`.
ExpressionTest is_nonlinear_as_written(AnalysedSystem const& analysed, Level level) {
  Values const& values = analysed.system.values;
  auto const isLeaf = [values, isDynamic = is_dynamic_leaf(values)](Expression const& e) {
    return isDynamic(e) || named_value<Intermediate>(values, e);
  };
  ExtractAffineTerm const extract(analysed.types, variability_at_most(level, analysed.variabilities), isLeaf);
  return [extract](Expression const& e) { return extract(e).remainder.has_value(); };
}

/// Makes the id differentiator by states, inputs, time and `unknowns`, and appends what it names.
IdDifferentiator extended_differentiator(AnalysedSystem const& analysed, VarSizePairs const& unknowns,
                                         IntermediateValues& intermediates) {
  VarSet variables{Time()};
  for (auto const& [path, value] : analysed.system.values) {
    if (value.is<Continuous>() || value.is<Input>()) variables.emplace(path);
  }
  for (auto const& [variable, size] : unknowns) variables.insert(variable);

  auto factory = SecondaryVariableFactory::build(analysed.system, "ej_intermediate_der");
  Differentiate const differentiator =
      system_differentiator(analysed.system.values, factory, variables, analysed.resolver, true, true,
                            analysed.types.subsystemSymbolTypeFcn());
  add_intermediates(intermediates, factory.incorporateCopy({}), differentiator.expressionType());
  return differentiator.idDifferentiator();
}

}  // namespace

ExtendedJacobianData::ExtendedJacobianData(AnalysedSystem const& analysed, IntermediateValues& intermediates,
                                           boost::optional<ScalableBuildData> const& scalableBuildData) {
  System const& system = analysed.system;
  ExpressionTest const isNonlinear = is_nonlinear_as_written(analysed, Level::constant);
  ExpressionTest const isNonlinearWithinMode = is_nonlinear_as_written(analysed, Level::mode);

  qbf::SequenceSet<ValuePath> slfIntermediates;
  for (auto const& [path, value] : system.values) {
    auto const* const intermediate = value.getIf<Intermediate>();
    if (!intermediate) continue;
    lang::core::Type const type = analysed.types.symbolTypeFcn()(path);
    // What is affine with constant coefficients is so with any, which spares the second test.
    if (ground_type(type) != lang::core::type::Id::real || !isNonlinear(intermediate->expression)) continue;
    // Nothing can be differentiated by a tuple, so it is followed: as an unknown it would have an empty
    // column.
    if (!type.isTuple()) extractPairs.push_back({Var(path), element_count(type)});
    if (isNonlinearWithinMode(intermediate->expression)) slfIntermediates.insert(path);
  }
  idDifferentiator = extended_differentiator(analysed, extractPairs, intermediates);

  LinearFlags const flags(analysed, slfIntermediates);
  eqNonlinear = flags.perElement([&](std::size_t i) { return isNonlinear(system.equations[i].expression); });
  eqSwitchedLinear = flags.slfLinear(Level::mode);
  eqParameterLinear = flags.slfLinear(Level::parameter);
  if (scalableBuildData) {
    eqScalableLinear = flags.scalableLinear(slvVariables, scalableBuildData->runTimeParameters);
    return;
  }
  eqScalableLinear.assign(eqNonlinear.size(), false);
  for (auto const& [path, value] : system.values) {
    if (value.is<Continuous>()) slvVariables.insert(path);
  }
}

}  // namespace corvanta::compiler::core
