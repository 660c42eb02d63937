/*
 * Turns a built system into function texts and patterns. `build_compute_modes` gathers the
 * expressions of the modes into one function, once their ground types have proved boolean.
 * `generate_mode_fcn_code` runs the builders in the order of their list, hands each the results of
 * its dependencies, and registers a text or an evaluated pattern with the service, chosen by the
 * method's name. A method in neither table is still built, as others may depend on its result.
 */
#include "codegen/generators.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "corvanta_ds/messages.hpp"
#include "corvanta_ds/zt_fcn_builder.hpp"
#include "method/mode_fcn.hpp"
#include "mf/evaluate.hpp"

namespace corvanta::compiler::core {
namespace {

constexpr std::array codeMethods{TV_DS_METHOD_M,   TV_DS_METHOD_DXF, TV_DS_METHOD_DUF, TV_DS_METHOD_DXY,
                                 TV_DS_METHOD_DUY, TV_DS_METHOD_F,   TV_DS_METHOD_Y,   TV_DS_METHOD_A,
                                 TV_DS_METHOD_B,   TV_DS_METHOD_C};
// Each tag is the `_P` partner of one above; F and Y have none.
constexpr std::array patternMethods{TV_DS_METHOD_M_P,   TV_DS_METHOD_DXF_P, TV_DS_METHOD_DUF_P,
                                    TV_DS_METHOD_DXY_P, TV_DS_METHOD_DUY_P, TV_DS_METHOD_A_P,
                                    TV_DS_METHOD_B_P,   TV_DS_METHOD_C_P};

bool is_among(qbf::ZtId const& name, std::span<TvDsMethodIdTag const> methods) {
  return std::any_of(methods.begin(), methods.end(),
                     [&](TvDsMethodIdTag id) { return method_name(id) == name; });
}

// The lambda owns a copy of `context`, so the input lookup does not depend on the caller's
// reference.
ZtFcnBuilder function_builder(BuildContext const& context, mf::core::Values const& values) {
  return {[context](TvDynamicSystemInputIdTag id) -> InputInfo const& { return context.inputInfo(id); },
          values, context.expressionType()};
}

[[noreturn]] void throw_bool_modes_only(std::set<mf::core::Origin> const& origins,
                                        mf::core::Notes const& notes) {
  qbf::MessageException error(ds::BoolModesOnly());
  mf::core::add_exception_causes(mapper_from(notes), {origins.begin(), origins.end()}, error);
  throw error;
}

}  // namespace

std::string build_compute_modes(BuildContext const& context) {
  mf::core::System const& system = context.system();
  Expressions outputs;
  bool areAllBoolean = true;
  // Offenders are collected over the whole loop and thrown after it, so that one message covers
  // them all; the set drops origins that several modes share.
  std::set<mf::core::Origin> offenders;
  for (auto const& [path, value] : system.values) {
    auto const* const mode = value.getIf<mf::core::Mode>();
    if (!mode) continue;
    if (ground_type(context.modeData().type(path)) != lang::core::type::Id::boolean) {
      areAllBoolean = false;
      offenders.insert(mode->origins.begin(), mode->origins.end());
    }
    // Outputs follow the iteration order of `system.values`, with other kinds of values left out.
    outputs.push_back(mode->expression);
  }
  if (!areAllBoolean) throw_bool_modes_only(offenders, system.notes);
  return function_builder(context, system.values).get("compute_modes", "mode", outputs, system.notes, false);
}

void generate_mode_fcn_code(SystemInfo const& systemInfo, ExternalFunctionResolver const& resolver) {
  KvModeFcn& service = KvModeFcn::get();
  auto const& context = boost::any_cast<BuildContext const&>(systemInfo.buildContext);
  mf::core::Notes const& notes = context.system().notes;
  // The secondary values go into a local copy, which leaves `systemInfo` as it was. They must be
  // in before the evaluator and the function builder are made from it.
  mf::core::Values values = systemInfo.values;
  for (auto const& secondary : context.secondaryValues()) values.insert(secondary);
  auto const evaluate = constant_evaluator(values, notes, mf::core::defaultWarningHandleFcn(), resolver);
  ZtFcnBuilder const functions = function_builder(context, values);

  boost::unordered_map<qbf::ZtId, boost::any> results;
  // Every method gets an empty entry first, so `at` below throws only for a name that is not in
  // the list. A dependency that comes later in the list would arrive as an empty `any`, hence a
  // method must follow those it depends on.
  for (MethodBuildInfo const& method : systemInfo.methodBuildInfos) results[method.name];
  for (auto const& [name, builder, dependencies] : systemInfo.methodBuildInfos) {
    DependencyValues dependencyValues;
    for (qbf::ZtId const& dependency : dependencies) dependencyValues.push_back(results.at(dependency));
    MethodBuildResult result =
        builder(systemInfo.buildContext, dependencyValues, context.subsystemMethodInfos());
    if (is_among(name, codeMethods)) {
      service.code(name.str(), functions.get("compute_" + name.str(), "f", {result.value}, notes, true));
    } else if (is_among(name, patternMethods)) {
      // A pattern is registered as the value it evaluates to now, not as the text of a function.
      service.pattern(name.str(), evaluate(result.value));
    }
    // What later builders receive is `dependencyValue`, which is separate from the `value`
    // registered above.
    results[name] = std::move(result.dependencyValue);
  }
}

}  // namespace corvanta::compiler::core
