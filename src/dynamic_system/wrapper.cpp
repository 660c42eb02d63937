/*
 * Builds the block behind a compiled system or bundle. Construction compiles the methods, binds
 * their functions, and then fills the C record with counts and with pointers into tables that the
 * block owns. The two kinds of source differ only in their `populateMethods` overload; the
 * remaining steps are shared. Because the record refers to the block's own members, those tables
 * must not be resized or replaced afterwards.
 */
#include "dynamic_system/wrapper.hpp"

#include "dynamic_system/bundle_compile.hpp"
#include "dynamic_system/callbacks.hpp"
#include "dynamic_system/entry_points.hpp"
#include "method/statistics.hpp"
#include "qbf/instrument.hpp"

namespace corvanta::compiler::core {
namespace {

// Gives null for an empty table, where `data()` alone may return a pointer that is not null but
// must not be read.
template <class T>
T const* first_or_null(std::vector<T> const& table) {
  return table.empty() ? nullptr : table.data();
}

}  // namespace

Wrapper::Wrapper(exec::core::ModuleCompilerFactory const& factory, SystemSource const& from,
                 CompileSettings with)
    : source(from), settings(std::move(with)) {
  // The members are initialised by now, which matters because `populateMethods` reads `settings`.
  populate(factory, from);
}

Wrapper::Wrapper(exec::core::ModuleCompilerFactory const& factory, BundleSource const& from,
                 CompileSettings with)
    : source(from), settings(std::move(with)) {
  populate(factory, from);
}

// The type of `from` selects the overload of `populateMethods`. What that returns feeds the later
// steps: the tables go to the record, and the logging set-up to `loggerSetup`.
template <class Source>
void Wrapper::populate(exec::core::ModuleCompilerFactory const& factory, Source const& from) {
  CompileResult result;
  qbf::run_profiled("DynamicSystemCompiler.populateMethods",
                    [&] { result = populateMethods(factory, from); });
  // Only `convertedData` is moved out, so `result.logging` is still intact below.
  qbf::run_profiled("DynamicSystemCompiler.populateFields",
                    [&] { populateFields(std::move(result.convertedData)); });
  loggerSetup = make_logger_setup(result.logging);
  install_callbacks(*this);
}

CompileResult Wrapper::populateMethods(exec::core::ModuleCompilerFactory const& factory,
                                       SystemSource const& from) {
  SystemCompileData data = system_compile(factory, from.system, settings);
  // Keeps the modules alive beyond the local `data`, since the functions bound next are valid only
  // as long as they are.
  compiledModules = {data.compiledModules};
  bindMethods(data);
  // The statistics must be read before the result is moved out in the next line.
  SystemBundleStatistics::add(from.system, data.result.methodStatistics, settings.resolver);
  // A member of a local is not moved implicitly, so without `std::move` the whole result would be
  // copied.
  return std::move(data.result);
}

CompileResult Wrapper::populateMethods(exec::core::ModuleCompilerFactory const& factory,
                                       BundleSource const& from) {
  SystemBundleCompileData data = bundle_compile(factory, from.systemBundle, settings);
  // Reads the result of `data.top`, and so has to come before the return statement moves that
  // away.
  rtpMapData =
      RtpMapData(from.systemBundle, data.top->result.subsystemMethodInfo.ioInfo, data.subsystemIoInfos);
  compiledModules = std::move(data.compiledModules);
  // Moving the list above does no harm here, because `data.top` holds its own pointer to its
  // modules.
  bindMethods(*data.top);
  SystemBundleStatistics::add(from.systemBundle, data.statistics, settings.resolver);
  return std::move(data.top->result);
}

void Wrapper::bindMethods(SystemCompileData const& compiled) {
  // Runs over all ids, so a compile that left one method without an entry ends here with an
  // exception.
  for (int id = 0; id < TV_DS_NUM_METHODS; ++id)
    methodFunctions[id] = compiled.function(static_cast<TvDsMethodId>(id));
  methodTypes = compiled.methodTypes;
  install_entry_points(record);
}

void Wrapper::populateFields(ConvertedData tables) {
  // The tables must reach their final place, and the consolidation must be done, before any
  // address is taken below.
  convertedData = std::move(tables);
  consolidate_repeated_large_array(convertedData);
  ConvertedData const& data = convertedData;

  // Copies just the `TvCounts` part of the tables; the counts set separately below come from the
  // vectors' sizes.
  record.counts = static_cast<TvCounts const&>(data);
  record.outputAnalysisFlag1 = data.outputAnalysisFlag1;
  record.outputAnalysisFlag2 = data.outputAnalysisFlag2;
  record.isScalableBuild = data.isScalableBuild;
  record.numInputs = data.inputs.size();
  record.numOutputs = data.outputs.size();
  record.numLargeConstantData = data.largeConstantData.size();

  record.inputs = first_or_null(data.inputs);
  record.outputs = first_or_null(data.outputs);
  record.equationElements = first_or_null(data.equationElements);
  record.cerElements = first_or_null(data.cerElements);
  record.icrElements = first_or_null(data.icrElements);
  record.variableElements = first_or_null(data.variableElements);
  record.realDiscreteElements = first_or_null(data.realDiscreteElements);
  record.nonRealDiscreteElements = first_or_null(data.nonRealDiscreteElements);
  record.observables = first_or_null(data.observables);
  record.zeroCrossingElements = first_or_null(data.zeroCrossingElements);
  record.dynamicAsserts = first_or_null(data.dynamicAsserts);
  record.dynamicAssertOrigins = first_or_null(data.dynamicAssertOrigins);
  record.parameterAsserts = first_or_null(data.parameterAsserts);
  record.parameterAssertOrigins = first_or_null(data.parameterAssertOrigins);
  record.initialAsserts = first_or_null(data.initialAsserts);
  record.initialAssertOrigins = first_or_null(data.initialAssertOrigins);
  record.zeroCrossingOrigins = first_or_null(data.zeroCrossingOrigins);
  record.equationOrigins = first_or_null(data.equationOrigins);
  record.cerOrigins = first_or_null(data.cerOrigins);
  record.icrOrigins = first_or_null(data.icrOrigins);
  record.largeConstantData = first_or_null(data.largeConstantData);
  // One table for each parameter class, and null for a class without elements.
  for (int g = 0; g < TV_NUM_PARAMETER_CLASSES; ++g) {
    record.parameterElements[g] = first_or_null(data.parameterElements[g]);
  }
}

::logging::LoggerSetup make_logger_setup(logging::core::LoggingSetup const& setup) {
  // The set-up decides which kind of logging data the variant holds. The explicit return type lets
  // one lambda serve all the kinds.
  auto const data = logging::core::create_logging_data(setup);
  return boost::apply_visitor(
      [](auto const& kind) -> ::logging::LoggerSetup { return kind.setupLoggerFcn(); }, data);
}

}  // namespace corvanta::compiler::core
