#pragma once

#include <array>
#include <memory>
#include <vector>

#include "context/cer_data.hpp"
#include "context/expanded_equation.hpp"
#include "context/icr_data.hpp"
#include "context/views.hpp"
#include "corvanta_ds/scalable_build_data.hpp"
#include "logging/logging_setup.hpp"
#include "method/subsystem_info.hpp"
#include "mf/model_error.hpp"
#include "xform/extended_jacobian_data.hpp"
#include "xform/parameter_perturbation.hpp"
#include "xform/regularization_data.hpp"

namespace corvanta::compiler::core {

/// The index of `BuildContext::ioInfo`.
enum IoDirection : int { ioInputs = 0, ioOutputs = 1 };

/// What the compile of a subsystem keeps in `SubsystemMethodInfo::context` for the systems that hold its
/// instances.
struct SubsystemFacts {
  /// Its own states of which its equations take the time derivative.
  qbf::SequenceSet<ValuePath> differentiatedVariables;
};

/// The record behind a `BuildContext`, whose accessors say what the members are.
/// No member refers to another, so a copy stands on its own.
struct BuildContextData {
  using PathsByGroundType = std::array<std::vector<ValuePath>, lang::core::type::all.size()>;

  /// Transforms `system` and analyses it as a whole; the constructor of `BuildContext` fills in the rest.
  BuildContextData(mf::core::System const& system, double residualTolerance,
                   ExternalFunctionResolver const& resolver, bool isParameterSystem,
                   SubsystemMethodInfos const& subsystemMethodInfos, bool isScalableBuild,
                   bool identifyLargeConstants);

  double residualTolerance;
  mf::core::PathSet lvVariables;
  mf::core::PathSet slvVariables;
  mf::core::PathSet nldvVariables;
  AnalysedSystem analysed;
  bool isParameterSystem;
  SubsystemMethodInfos subsystemMethodInfos;
  bool isScalableBuild;
  LargeNamedConstants largeNamedConstants;
  std::vector<InputInfo> inputInfo;

  std::array<views::IoInfo, 2> ioInfo;
  views::VariableData variableData;
  views::DiscreteData discreteData;
  views::ObservableData observableData;
  views::ExpressionData modeData;
  views::ExpressionData cacheData;
  views::SampleHitData sampleHitData;
  views::ExpressionData outputExpressions;
  views::ZcData zcData;
  views::AssertData parameterAsserts;
  views::AssertData dynamicAsserts;
  views::AssertData initialAsserts;
  views::DelayedData delayedData;
  PathsByGroundType parameters;
  PathsByGroundType derivedParameters;

  mf::core::ExpressionType expressionType;
  qbf::SharedVector<ExpandedEquation> expandedEquations;
  logging::core::LoggingSetup loggingSetup;
  IntermediateValues intermediates;
  mf::core::Values secondaryValues;
  mf::core::IdDifferentiator idDifferentiator;
  ParameterPerturbation parameterPerturbation;
  mf::core::Expressions tolerances;
  RegularizationData regularizationData;
  ExtendedJacobianData extendedJacobianData;
  qbf::SharedVector<CERData> cerDataVector;
  qbf::SharedVector<ICRData> icrDataVector;
};

/// Everything that the method builders read of one system.
///
/// Copies share one record that never changes, so any number of threads may read it. What an accessor returns
/// lives as long as the last copy.
class BuildContext {
 public:
  using IoInfo = views::IoInfo;
  using VariableData = views::VariableData;
  using DiscreteData = views::DiscreteData;
  using SampleHitData = views::SampleHitData;
  using DelayedData = views::DelayedData;
  using ObservableData = views::ObservableData;
  using ExpressionData = views::ExpressionData;
  using ZcData = views::ZcData;
  using AssertData = views::AssertData;

  /// The system holds a `Discrete` value, which an earlier stage should have made explicit. Its first cause
  /// is the refusal that names the value, with the place of its origin if it has one, so that the culprit can
  /// be found in a model of thousands of values; its catchers may add the others, as a bundle names the
  /// subsystem and its instances.
  struct UnsupportedValue : qbf::Cloneable<UnsupportedValue, qbf::InternalException> {
    explicit UnsupportedValue(mf::core::ModelError const& refusal) : Cloneable("UnsupportedValue") {
      addCause(refusal);
    }
    using Exception::addCause;
  };

  /// An empty handle, which can only be copied and assigned to.
  BuildContext() = default;

  /// Runs `InternalDsXform` on `system`, and then analyses it in phases profiled as "BuildContext.<phase>".
  ///
  /// Throws what that transform throws, for the initial equations too; `UnsupportedValue`; a
  /// `qbf::InternalException` for a constant assert that is not initial; and `std::out_of_range` for an
  /// instance of a subsystem that `subsystemMethodInfos` does not hold.
  BuildContext(mf::core::System const& system, double residualTolerance,
               unit_manager::Context const& unitContext, ExternalFunctionResolver const& resolver,
               bool isParameterSystem, SubsystemMethodInfos const& subsystemMethodInfos,
               boost::optional<ScalableBuildData> const& scalableBuildData, bool identifyLargeConstants);

  /// The record to write to, which is first copied if another handle shares it.
  BuildContextData* detach();

  /// The transformed system.
  mf::core::System const& system() const { return data_->analysed.system; }
  /// Knows the values of `system()`.
  mf::core::ExpressionVariability const& variabilities() const { return data_->analysed.variabilities; }
  /// Knows the values of `system()` and all of `intermediateValues()`.
  mf::core::ExpressionType const& expressionType() const { return data_->expressionType; }

  double residualTolerance() const { return data_->residualTolerance; }
  bool isParameterSystem() const { return data_->isParameterSystem; }
  bool isScalableBuild() const { return data_->isScalableBuild; }
  SubsystemMethodInfos const& subsystemMethodInfos() const { return data_->subsystemMethodInfos; }
  /// Empty unless the constructor was asked to identify them.
  LargeNamedConstants const& largeNamedConstants() const { return data_->largeNamedConstants; }
  InputInfo const& inputInfo(TvDynamicSystemInputIdTag id) const { return data_->inputInfo[id]; }

  IoInfo const& ioInfo(IoDirection direction) const { return data_->ioInfo[direction]; }
  VariableData const& variableData() const { return data_->variableData; }
  DiscreteData const& discreteData() const { return data_->discreteData; }
  SampleHitData const& sampleHitData() const { return data_->sampleHitData; }
  DelayedData const& delayedData() const { return data_->delayedData; }
  ExpressionData const& modeData() const { return data_->modeData; }
  ExpressionData const& cacheData() const { return data_->cacheData; }
  ObservableData const& observableData() const { return data_->observableData; }
  ExpressionData const& outputExpressions() const { return data_->outputExpressions; }
  ZcData const& zcData() const { return data_->zcData; }
  /// The asserts flagged initial; of the others, those that rest on parameters alone, and the rest.
  AssertData const& initialAsserts() const { return data_->initialAsserts; }
  AssertData const& parameterAsserts() const { return data_->parameterAsserts; }
  AssertData const& dynamicAsserts() const { return data_->dynamicAsserts; }
  std::vector<ValuePath> const& parameters(lang::core::type::Id groundType) const {
    return data_->parameters[static_cast<std::size_t>(groundType)];
  }
  std::vector<ValuePath> const& derivedParameters(lang::core::type::Id groundType) const {
    return data_->derivedParameters[static_cast<std::size_t>(groundType)];
  }
  logging::core::LoggingSetup const& loggingSetup() const { return data_->loggingSetup; }

  /// These have one entry per equation, constraint equation and initial equation, in order.
  qbf::SharedVector<ExpandedEquation> const& expandedEquations() const { return data_->expandedEquations; }
  qbf::SharedVector<CERData> const& cerDataVector() const { return data_->cerDataVector; }
  qbf::SharedVector<ICRData> const& icrDataVector() const { return data_->icrDataVector; }
  /// Per equation, a constant of its type whose elements are the residual tolerance.
  mf::core::Expressions const& tolerances() const { return data_->tolerances; }

  /// Prepared for the states, real discrete values, inputs, time and subsystem values.
  mf::core::IdDifferentiator const& idDifferentiator() const { return data_->idDifferentiator; }
  /// The intermediates that `idDifferentiator()` and `parameterPerturbation()` refer to.
  mf::core::Values const& secondaryValues() const { return data_->secondaryValues; }
  /// The intermediates and named constants of the system, the secondary values, and then the intermediates of
  /// the extended Jacobian.
  IntermediateValues const& intermediateValues() const { return data_->intermediates; }
  /// By the real parameters. An empty handle unless this is a parameter system.
  ParameterPerturbation const& parameterPerturbation() const { return data_->parameterPerturbation; }
  RegularizationData const& regularizationData() const { return data_->regularizationData; }
  ExtendedJacobianData const& extendedJacobianData() const { return data_->extendedJacobianData; }

  /// The two sets of `InternalDsXform`, and that of `identify_nonlinear_differential_variables`.
  mf::core::PathSet const& lvVariables() const { return data_->lvVariables; }
  mf::core::PathSet const& slvVariables() const { return data_->slvVariables; }
  mf::core::PathSet const& nldvVariables() const { return data_->nldvVariables; }

 private:
  std::shared_ptr<BuildContextData> data_;
};

}  // namespace corvanta::compiler::core
