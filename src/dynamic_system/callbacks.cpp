/*
 * Puts behind the C record of a compiled block the functions that callers reach through its
 * pointers. Each callback finds its Wrapper from the record with Wrapper::of and works on what the
 * block holds. Expanding outputs, filling values and compiling a derived system all go through
 * get_expanded_system, which builds an expansion on first use and keeps it in the block. A system
 * and a bundle share most callbacks; the source variant decides which overload of expand runs.
 * Nothing is caught here, so what an expansion or a compile throws reaches the caller.
 */
#include "dynamic_system/callbacks.hpp"

#include "dynamic_system/messages.hpp"
#include "dynamic_system/transfer.hpp"
#include "dynamic_system/wrapper.hpp"

namespace corvanta::compiler::core {
namespace {

void add_ref_dynamic_system(TvDynamicSystem const* record) { ++Wrapper::of(record).refCount; }

// Destroys the whole block with the last reference. The record belongs to that block, so a caller
// must not touch it after giving up its own reference.
void release_dynamic_system(TvDynamicSystem const* record) {
  Wrapper* const block = &Wrapper::of(record);
  if (--block->refCount == 0) delete block;
}

void setup_logger_callback(TvDynamicSystem const* record, void* loggerHandle) {
  ::logging::setup_logger_builder(::logging::get_logger_builder(loggerHandle),
                                  Wrapper::of(record).loggerSetup);
}

void generate_code_callback(TvDynamicSystem const* record, TvCgParams const* params, TvCgResults* results) {
  Wrapper const& block = Wrapper::of(record);
  // A source without a generator is no error: the call returns and leaves the results as they
  // were.
  auto const run = [&](auto const& generator, auto const& model) {
    if (!generator) return;
    generator(model, block.settings.residualTolerance, *block.settings.unitContext, *params, *results);
  };
  std::visit(qbf::Overloaded{[&](SystemSource const& s) { run(s.codeGenerationFcn, s.system); },
                             [&](BundleSource const& s) { run(s.codeGenerationFcn, s.systemBundle); }},
             block.source);
}

void map_runtime_parameters_callback(TvDynamicSystem const* record, QbIntVector const* topLogical,
                                     QbIntVector const* topInteger, QbIntVector const* topIndex,
                                     QbRealVector const* topReal, QbIntVector* logical, QbIntVector* integer,
                                     QbIntVector* index, QbRealVector* real) {
  // The four top vectors are dereferenced here, so none may be null; the four outputs are handed
  // on as they came.
  TvParameterBundle const top{*topLogical, *topInteger, *topIndex, *topReal};
  Wrapper::of(record).rtpMapData.map(&top, logical, integer, index, real);
}

ExpandData expand(SystemSource const& source, CompileSettings const& settings, bool parameterExpansion) {
  return parameterExpansion
             ? make_parameter_expand_data(source.system, source.parameterSystemGetter, settings)
             : make_expand_data(source.system, source.systemGetter, settings);
}

ExpandData expand(BundleSource const& source, CompileSettings const& settings, bool parameterExpansion) {
  // Tested before the bundle switch, so a parameter expansion of a bundle reports this error
  // whether or not bundle expansion is enabled.
  if (parameterExpansion) throw ExpandData::ParameterSystemUnsupported();
  if (!source.bundleExpansion) throw qbf::MessageException(ds::BundleExpansionDisabled());
  return make_bundle_expand_data(source.systemBundle, source.systemBundleGetter, settings);
}

ExpandData const& get_expanded_system(Wrapper& block, bool parameterExpansion) {
  // Two slots, because the ordinary and the parameter expansion of one block differ and both may
  // be asked for. The returned reference points into the slot and is good only while the block
  // lives.
  auto& cached = parameterExpansion ? block.expandedParameterSystem : block.expandedSystem;
  if (!cached) {
    // The slot is assigned only once expand has returned, so a failed expansion leaves it empty
    // and the next call tries again.
    cached = std::visit(
        [&](auto const& source) { return expand(source, block.settings, parameterExpansion); }, block.source);
  }
  return *cached;
}

void expand_outputs_callback(TvDynamicSystem const* record, TvDynamicSystemInput const* input,
                             QbRealVector* result, bool parameterExpansion) {
  expand_outputs(get_expanded_system(Wrapper::of(record), parameterExpansion), *record, *input, *result);
}

void fill_values_callback(TvDynamicSystem const* record, TvDynamicSystemInput const* input,
                          QbRealVector* target, bool parameterExpansion) {
  fill_values(get_expanded_system(Wrapper::of(record), parameterExpansion), *input, *target);
}

/// The new block holds nothing of `block` but copies of its settings, so it may outlive it.
template <class Source>
TvDynamicSystem* compile_derived(Wrapper const& block, Source const& source, bool isParameterSystem) {
  CompileSettings settings = block.settings;
  settings.generateZTCode = false;
  settings.isParameterSystem = isParameterSystem;
  // Releasing the handle passes its reference to the caller as a bare record, which the caller
  // must give back through releaseFcn.
  return make_block(exec::core::NativeModuleCompilerFactory(), source, std::move(settings)).release();
}

TvDynamicSystem* compile_derived_system(TvDynamicSystem const* record, bool parameterExpansion) {
  Wrapper& block = Wrapper::of(record);
  // Only the system is set, with no getters and no generator. The derived block therefore expands
  // to its own system, refuses a parameter expansion and generates no code.
  SystemSource const derived{get_expanded_system(block, parameterExpansion).system};
  return compile_derived(block, derived, parameterExpansion);
}

TvDynamicSystem* compile_derived_system_bundle(TvDynamicSystem const* record, bool parameterExpansion) {
  Wrapper& block = Wrapper::of(record);
  BundleSource const derived{.systemBundle = get_expanded_system(block, parameterExpansion).systemBundle,
                             .bundleExpansion = true};
  // A parameter expansion of a bundle has already thrown in get_expanded_system, so false is the
  // only value that can apply.
  return compile_derived(block, derived, false);
}

}  // namespace

void install_callbacks(Wrapper& block) {
  bool const isBundle = std::holds_alternative<BundleSource>(block.source);
  TvDynamicSystem& record = block.record;
  // The record keeps the address of the block, so the block must not move afterwards. Its source
  // must already be set, as it decides two of the pointers below.
  record.owner = &block;
  record.releaseFcn = release_dynamic_system;
  record.addRefFcn = add_ref_dynamic_system;
  record.setupLoggerFcn = setup_logger_callback;
  record.generateCodeFcn = generate_code_callback;
  record.derivedSystemFcn = isBundle ? compile_derived_system_bundle : compile_derived_system;
  record.expandFcn = expand_outputs_callback;
  // Null for a bundle, so a caller must test this pointer before using it.
  record.fillFcn = isBundle ? nullptr : fill_values_callback;
  record.mapRuntimeParametersFcn = map_runtime_parameters_callback;
}

}  // namespace corvanta::compiler::core
