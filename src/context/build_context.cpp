#include "context/build_context.hpp"

#include "context/messages.hpp"
#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "qbf/instrument.hpp"
#include "xform/decompose_system.hpp"
#include "xform/decomposed_terms.hpp"
#include "xform/typed_intermediates.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;
using lang::core::Type;

namespace {

/// The values of the subsystem instances that their parent may use.
VarSet interface_variables(SubsystemInstances const& instances, SubsystemMethodInfos const& infos) {
  VarSet variables;
  for (auto const& [id, instance] : instances) {
    for (auto const& [path, info] : infos.at(instance.subsystemName).ioInfo.interfaceVariables) {
      variables.emplace(SubsystemValuePath{id, path});
    }
  }
  return variables;
}

ValuePathSet paths_of(InputInfo const& input) {
  ValuePathSet paths;
  paths.reserve(input.pairs().size());
  for (auto const& [variable, size] : input.pairs()) paths.insert(id(variable).get<ValuePath>());
  return paths;
}

/// Fills the record of a system whose whole-system analyses are done.
class Phases {
 public:
  Phases(BuildContextData& data, unit_manager::Context const& unitContext, VarSet interfaceVariables)
      : data_(data),
        analysed_(data.analysed),
        system_(data.analysed.system),
        unitContext_(unitContext),
        unitParser_(unitContext.createParser()),
        statePaths_(paths_of(data.inputInfo[TV_DS_INPUT_STATES])),
        variables_(std::move(interfaceVariables)) {
    for (auto const id :
         {TV_DS_INPUT_STATES, TV_DS_INPUT_REAL_DISCRETES, TV_DS_INPUT_INPUTS, TV_DS_INPUT_TIME}) {
      for (auto const& [variable, size] : data.inputInfo[id].pairs()) variables_.insert(variable);
    }
  }

  void run(boost::optional<ScalableBuildData> const& scalableBuildData) {
    using qbf::run_profiled;
    run_profiled("BuildContext.VisitSystemValues", [&] { visitSystemValues(); });
    run_profiled("BuildContext.VisitZeroCrossings", [&] { visitZeroCrossings(); });
    run_profiled("BuildContext.VisitAsserts", [&] { visitAsserts(); });
    run_profiled("BuildContext.VisitValuesForSystemTypes", [&] { makeSecondaryValues(); });
    run_profiled("BuildContext.Tolerances", [&] { makeTolerances(); });
    run_profiled("BuildContext.VisitObservables", [&] { visitObservables(); });
    data_.observableData.setAnalyses(DecomposeSystem::observableLinearity(analysed_),
                                     DecomposeSystem::observableStateLinearity(analysed_));
    run_profiled("BuildContext.ExpandedEquation", [&] { expandEquations(); });
    run_profiled("BuildContext.RegularizationData", [&] {
      data_.regularizationData = RegularizationData(
          system_, unitContext_, data_.idDifferentiator, data_.secondaryValues,
          data_.inputInfo[TV_DS_INPUT_STATES].pairs(), types(), analysed_.resolver, data_.isScalableBuild);
    });
    run_profiled("BuildContext.ExtendedJacobianData", [&] {
      data_.extendedJacobianData = ExtendedJacobianData(analysed_, data_.intermediates, scalableBuildData);
    });
    run_profiled("BuildContext.CERDataVector", [&] { data_.cerDataVector = CreateCERDataVector(analysed_); });
    run_profiled("BuildContext.ICRDataVector", [&] {
      data_.icrDataVector = CreateICRDataVector(analysed_, statePaths_, data_.idDifferentiator);
    });
    completeTyper();
  }

 private:
  ExpressionType const& types() const { return data_.expressionType; }

  void visitSystemValues() {
    for (auto const& [path, value] : system_.values) visitValue(path, value);
  }

  void visitValue(ValuePath const& path, Value const& value) {
    Type const type = types().symbolTypeFcn()(path);
    auto const addByGroundType = [&](BuildContextData::PathsByGroundType& lists) {
      lists[static_cast<std::size_t>(ground_type(type))].push_back(path);
    };
    value.visit(qbf::Overloaded{[&](ConstantValue const& constant) {
                                  data_.intermediates.insert({path, {constant.value, type}});
                                },
                                [&](Parameter const&) { addByGroundType(data_.parameters); },
                                [&](DerivedParameter const&) { addByGroundType(data_.derivedParameters); },
                                [&](Continuous const&) {
                                  data_.variableData.add(path, {type, value});
                                },
                                [&](Discrete const& discrete) { refuse(path, discrete); },
                                [&](Input const& input) {
                                  data_.ioInfo[ioInputs].add(path, {type, unitParser_->parse(input.unit)});
                                },
                                [&](Mode const& mode) {
                                  data_.modeData.add(path, {type, mode.expression});
                                },
                                [&](Delayed const&) {
                                  data_.delayedData.add(path, {type, value});
                                },
                                [&](DiscreteExplicit const&) {
                                  data_.discreteData.add(path, {type, value});
                                },
                                [&](Cache const& cache) {
                                  data_.cacheData.add(path, {type, cache.expression});
                                },
                                [&](Intermediate const& named) {
                                  data_.intermediates.insert({path, {named.expression, type}});
                                },
                                [&](SampleHit const&) {
                                  data_.sampleHitData.add(path, {type, value});
                                }});
  }

  [[noreturn]] void refuse(ValuePath const& path, Discrete const& value) const {
    ModelError refusal(ds::ImplicitDiscreteValue(path));
    if (value.origin) refusal.locate(*value.origin);
    refusal.explain(system_.notes);
    throw BuildContext::UnsupportedValue(refusal);
  }

  void visitZeroCrossings() {
    for (ZeroCrossing const& crossing : system_.zcs) data_.zcData.add(crossing, types()(crossing.expression));
  }

  void visitAsserts() {
    for (std::size_t i = 0; i < system_.asserts.size(); ++i) {
      groupOf(system_.asserts[i]).add(system_.asserts[i], i);
    }
  }

  views::AssertData& groupOf(Assert const& assertion) {
    if (hasFlag(assertion.flags, MFFlagStrings::initialFlag())) return data_.initialAsserts;
    switch (analysed_.variabilities(assertion.pred)) {
      // An earlier stage checks these itself, and removes them.
      case variability::Id::constant: throw qbf::InternalException("Found constant assertion");
      case variability::Id::parameter: return data_.parameterAsserts;
      default: return data_.dynamicAsserts;
    }
  }

  void makeSecondaryValues() {
    auto derivatives = SecondaryVariableFactory::build(system_, "intermediate_der");
    Differentiate const differentiator =
        system_differentiator(system_.values, derivatives, variables_, analysed_.resolver, true, false,
                              types().subsystemSymbolTypeFcn());
    data_.idDifferentiator = differentiator.idDifferentiator();
    data_.expressionType = differentiator.expressionType();
    derivatives.incorporate(data_.secondaryValues);

    if (data_.isParameterSystem) {
      Values const values = derivatives.incorporateCopy(system_.values);
      auto copies = SecondaryVariableFactory::build(system_.observables, values, "intermediate_param_der");
      data_.parameterPerturbation = ParameterPerturbation(
          paths_of(data_.inputInfo[TV_DS_INPUT_REAL_PARAMETERS]), values, copies, types());
      data_.expressionType = data_.parameterPerturbation.expressionType();
      copies.incorporate(data_.secondaryValues);
    }
    add_intermediates(data_.intermediates, data_.secondaryValues, types());
  }

  void makeTolerances() {
    Expression const scalar = data_.residualTolerance;
    data_.tolerances = transformed(system_.equations, [&](Equation const& equation) {
      Type const type = types()(residual_terms(equation).mass);
      if (type.isTuple())
        throw ModelError(
            messages::WrongType("The equation", equation.expression, type, "a scalar or an array"));
      return type.isScalar() ? scalar : make_uniform(type, data_.residualTolerance);
    });
  }

  void visitObservables() {
    for (auto [path, observable] : system_.observables) {
      observable.expression = observable_expression(observable);
      Type const type = types()(observable.expression);
      unit_manager::UnitExpression const unit = unitParser_->parse(observable.unit);
      data_.observableData.add(path, {type, observable, unit, unitParser_->parse(observable.compUnit)});
      if (!observable.flags.has(ObservableFlag::output)) continue;
      data_.ioInfo[ioOutputs].add(path, {type, unit});
      data_.outputExpressions.add(path, {type, observable.expression});
    }
    data_.loggingSetup = logging::core::create_logging_setup(system_, types(), *unitParser_,
                                                             observable_expression, analysed_.resolver);
  }

  void expandEquations() {
    ExpandedEquationBuilderData const builder(statePaths_, variables_, types(), data_.idDifferentiator);
    data_.expandedEquations = transformed(
        system_.equations, [&](Equation const& equation) { return expand_equation(builder, equation); });
  }

  /// The typer holds its own share of the table, so that it depends on no record.
  void completeTyper() {
    data_.expressionType.symbolTypeFcn([intermediates = data_.intermediates,
                                        fallback = analysed_.types.symbolTypeFcn()](ValuePath const& path) {
      auto const* const known = intermediates.lookup(path);
      return known ? known->second : fallback(path);
    });
  }

  BuildContextData& data_;
  AnalysedSystem const& analysed_;
  System const& system_;
  unit_manager::Context const& unitContext_;
  std::unique_ptr<unit_manager::Parser> unitParser_;
  ValuePathSet statePaths_;
  /// What the Jacobians are taken by.
  VarSet variables_;
};

}  // namespace

BuildContext::BuildContext(System const& system, double residualTolerance,
                           unit_manager::Context const& unitContext, ExternalFunctionResolver const& resolver,
                           bool isParameterSystem, SubsystemMethodInfos const& subsystemMethodInfos,
                           boost::optional<ScalableBuildData> const& scalableBuildData,
                           bool identifyLargeConstants) {
  // This comes first, so that a missing subsystem gives one error whether or not its values are used.
  VarSet interfaceVariables = interface_variables(system.subsystemInstances, subsystemMethodInfos);
  with_notes(system.notes, [&] {
    data_ = std::make_shared<BuildContextData>(system, residualTolerance, resolver, isParameterSystem,
                                               subsystemMethodInfos, scalableBuildData.has_value(),
                                               identifyLargeConstants);
    Phases(*detach(), unitContext, std::move(interfaceVariables)).run(scalableBuildData);
  });
}

BuildContextData* BuildContext::detach() {
  if (data_.use_count() > 1) data_ = std::make_shared<BuildContextData>(*data_);
  return data_.get();
}

}  // namespace corvanta::compiler::core
