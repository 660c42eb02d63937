/*
 * Gathers what a finished build context knows about one system and turns it into the result of
 * compiling a method. fillCompileResult is the entry: it unwraps the context, fills in the facts
 * that an enclosing system needs about this one, and hands the data collected by
 * system_method_data to ConvertedData::fill, which expands it into tables. The records follow the
 * order in which the context lists their items. The set of differentiated states is computed once
 * and shared by the variable and the observable records, so both judge use by the same rule.
 */
#include "context/build_context.hpp"
#include "corvanta_ds/system_method_compiler.hpp"
#include "mf/search.hpp"
#include "xform/nonlinear_differential_variables.hpp"

namespace corvanta::compiler::core {
namespace {

/// The states whose time derivatives occur in an equation.
using DifferentiatedPaths = qbf::SequenceSet<ValuePath>;

/// The results of `record` for the elements of `range`, in order.
template <class Range, class F>
auto records_of(Range const& range, F record) {
  // The element type is deduced from a call that is never evaluated, so an empty range is fine
  // here and gives an empty vector.
  std::vector<decltype(record(*range.begin()))> records;
  records.reserve(range.size());
  for (auto const& element : range) records.push_back(record(element));
  return records;
}

// A state counts as differentiated as soon as the mass coefficients of an equation have an entry
// for it. The coefficient itself is not looked at, and a state that occurs in several equations is
// kept once.
DifferentiatedPaths differentiated_paths(BuildContext const& context) {
  DifferentiatedPaths paths;
  for (ExpandedEquation const& equation : context.expandedEquations()) {
    for (auto const& [path, coefficient] : equation.massCoefficients()) paths.insert(path);
  }
  return paths;
}

std::vector<SystemIoInfo> make_io_records(BuildContext::IoInfo const& view) {
  return records_of(view.paths(), [&](ValuePath const& p) {
    return SystemIoInfo{p, view.type(p), view.unit(p)};
  });
}

// usedInEquations is about the derivative, not the state: a variable that equations read but never
// differentiate gets false.
std::vector<SystemVariableData> make_variable_records(BuildContext::VariableData const& view,
                                                      DifferentiatedPaths const& differentiated) {
  return records_of(view.paths(), [&](ValuePath const& p) {
    return SystemVariableData{.path = p,
                              .type = view.type(p),
                              .priority = view.priority(p),
                              .flags = view.flags(p),
                              .usedInEquations = differentiated.contains(p),
                              .initialRange = view.initialRange(p),
                              .origin = view.origin(p),
                              .info = view.info(p)};
  });
}

std::vector<SystemDiscreteData> make_discrete_records(BuildContext::DiscreteData const& view) {
  return records_of(view.paths(), [&](ValuePath const& p) {
    return SystemDiscreteData{p, view.type(p), view.priority(p), view.origin(p), view.info(p)};
  });
}

std::vector<SystemObservableData> make_observable_records(BuildContext const& context,
                                                          DifferentiatedPaths const& differentiated) {
  auto const& view = context.observableData();
  return records_of(view.paths(), [&](ValuePath const& p) {
    // This flag comes from the system and not from the view, so each path of the view must also be
    // found among the system's observables.
    bool const isMarkedUsed = context.system().observables.at(p).flags.has(mf::core::ObservableFlag::used);
    // An observable is used if the system marks it so or if its path is that of a differentiated
    // state. The comparison for lowVariability includes the bound, so an expression that is itself
    // discrete has low variability.
    return SystemObservableData{
        .path = p,
        .type = view.type(p),
        .unit = view.unit(p),
        .compUnit = view.compUnit(p),
        .nominalSource = view.nominalSource(p),
        .priority = view.priority(p),
        .abstol = view.abstol(p),
        .lowVariability = context.variabilities()(view.expression(p)) <= mf::core::variability::Id::discrete,
        .used = isMarkedUsed || differentiated.contains(p),
        .flagBit6 = view.flagBit6(p),
        .flagBit7 = view.flagBit7(p),
        .flagBit1 = view.flagBit1(p),
        .flagBit8 = view.flagBit8(p),
        .description = view.description(p),
        .origin = view.origin(p)};
  });
}

// The lists of the view run in parallel: entry i of each describes the same crossing. The length
// of types() bounds the loop, so the other lists must be at least as long.
std::vector<SystemZcData> make_zero_crossing_records(BuildContext::ZcData const& view) {
  std::vector<SystemZcData> records;
  for (std::size_t i = 0; i < view.types().size(); ++i) {
    records.push_back({view.types()[i], view.zcTypes()[i], view.origins()[i]});
  }
  return records;
}

std::vector<SystemAssertData> make_assert_records(BuildContext::AssertData const& view) {
  std::vector<SystemAssertData> records;
  for (std::size_t i = 0; i < view.types().size(); ++i) {
    // The view is not asked for origins here; they are derived from the predicate of the same
    // index.
    records.push_back(
        {view.types()[i], view.ids()[i], view.messages()[i], origin_stack(view.predicates()[i])});
  }
  return records;
}

// The values are matched to the fields by position, so a change in the order of the fields must be
// repeated here. The size stays whole at this stage and becomes one record per element only when
// the tables are filled.
SystemEquationData equation_record(ExpandedEquation const& equation) {
  return {equation.size(), equation.flags(), equation.origins(), equation.isSlf(),
          equation.isSwitchedLinear()};
}

SystemCERData cer_record(CERData const& cer) { return {cer.size, cer.flags, cer.origins, cer.linear}; }
SystemICRData icr_record(ICRData const& icr) { return {icr.size, icr.flags, icr.origins}; }

// Index g stands for the same ground type in parameters, in derivedParameters and later in the
// tables and counts, so the order of lang::core::type::all ties them together.
void add_parameter_records(BuildContext const& context, SystemMethodData& data) {
  mf::core::Values const& values = context.system().values;
  for (std::size_t g = 0; g < lang::core::type::all.size(); ++g) {
    lang::core::type::Id const groundType = lang::core::type::all[g];
    data.parameters[g] = records_of(context.parameters(groundType), [&](ValuePath const& p) {
      auto const& parameter = values.at(p).get<mf::core::Parameter>();
      return SystemParameterData{p, parameter.origin, parameter.type};
    });
    // Only the type of the expression is kept, because derived parameters get no records later and
    // are merely counted by their elements.
    data.derivedParameters[g] = records_of(context.derivedParameters(groundType), [&](ValuePath const& p) {
      auto const& derived = values.at(p).get<mf::core::DerivedParameter>();
      return SystemDerivedParameterData{context.expressionType()(derived.expression)};
    });
  }
}

SystemMethodData system_method_data(BuildContext const& context) {
  DifferentiatedPaths const differentiated = differentiated_paths(context);
  SystemMethodData data{
      .inputSize1 = context.inputInfo(TV_DS_INPUT_MODES).size(),
      .inputSize8 = context.inputInfo(TV_DS_INPUT_REAL_CACHES).size(),
      .inputSize9 = context.inputInfo(TV_DS_INPUT_NON_REAL_CACHES).size(),
      .inputSize7 = context.inputInfo(TV_DS_INPUT_SAMPLE_HITS).size(),
      .inputSize10 = context.inputInfo(TV_DS_INPUT_DELAYED).size(),
      .outputAnalysisFlag1 = context.observableData().outputAnalysisFlag1(),
      .outputAnalysisFlag2 = context.observableData().outputAnalysisFlag2(),
      .isScalableBuild = context.isScalableBuild(),
      .ioInfos = {make_io_records(context.ioInfo(ioInputs)), make_io_records(context.ioInfo(ioOutputs))},
      .variables = make_variable_records(context.variableData(), differentiated),
      .discretes = make_discrete_records(context.discreteData()),
      .observables = make_observable_records(context, differentiated),
      .zeroCrossings = make_zero_crossing_records(context.zcData()),
      .dynamicAsserts = make_assert_records(context.dynamicAsserts()),
      .parameterAsserts = make_assert_records(context.parameterAsserts()),
      .initialAsserts = make_assert_records(context.initialAsserts()),
      .equations = records_of(context.expandedEquations(), equation_record),
      .cers = records_of(context.cerDataVector(), cer_record),
      .icrs = records_of(context.icrDataVector(), icr_record),
      .origin = context.system().origin,
      .notes = context.system().notes};
  add_parameter_records(context, data);
  // Only the system's own constants go in here, not those of its instances. They keep the order in
  // which all_large_constants begins its table.
  for (auto const& [path, large] : context.largeNamedConstants()) data.largeConstants.push_back(large.first);
  return data;
}

/// The layout of the constant table: the system's own constants, then those of each instance.
std::vector<LargeConstant> all_large_constants(BuildContext const& context) {
  // With 2 constants of its own and two instances of a subsystem that has 3, a system gets 2 + 3 +
  // 3 = 8 entries, and those of the second instance start at index 5. Nothing is merged, even for
  // instances of the same subsystem.
  auto constants = records_of(context.largeNamedConstants(), [](auto const& named) { return named.second; });
  for (auto const& [id, instance] : context.system().subsystemInstances) {
    // The list of a subsystem already includes the constants of the instances inside it if it was
    // made by this function, so one level is enough here. The method info of the subsystem must
    // exist by now, which means that subsystems are compiled before the systems that hold them.
    auto const& nested = context.subsystemMethodInfos().at(instance.subsystemName).largeConstants;
    constants.insert(constants.end(), nested.begin(), nested.end());
  }
  return constants;
}

}  // namespace

CompileResult SystemMethodCompiler::fillCompileResult(MethodCompiler::Output const& output,
                                                      boost::any const& buildContext) {
  // Casting to a reference avoids a copy of the context. It throws boost::bad_any_cast if the
  // argument holds anything other than a BuildContext.
  auto const& context = boost::any_cast<BuildContext const&>(buildContext);
  CompileResult result{
      .logging = context.loggingSetup(),
      .subsystemMethodInfo = {.ioInfo = output.ioInfo,
                              .callArguments = output.callArguments,
                              .patterns = output.patterns,
                              .context = SubsystemFacts{differentiated_variables(context.system())},
                              .methodTypes = output.methodTypes,
                              .largeConstants = all_large_constants(context)},
      .methodStatistics = output.statistics};
  // The collected data is a temporary that ends with this statement, so the converted data must
  // keep no reference into it.
  result.convertedData.fill(system_method_data(context));
  return result;
}

}  // namespace corvanta::compiler::core
