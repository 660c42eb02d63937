/*
 * Compiles a model straight from its system and lets a test call the resulting methods by id. The
 * system first passes through analyse, which yields the context; the constructor hands that
 * context, the finished method registry and the compiled subsystems to the base class. Values and
 * patterns are then looked up by method name, and a pattern spreads a method's flat list of values
 * into dense rows that a test can compare.
 */
#pragma once

#include <gmock/gmock.h>

#include "context/build_context.hpp"
#include "mf/system_builder.hpp"
#include "registry/method_registry.hpp"
#include "support/method_checks.hpp"

namespace test {

using namespace corvanta::compiler::core;
using Numbers = std::vector<double>;
using Rows = std::vector<Numbers>;

struct Settings {
  CompiledMethods::Subsystems subsystems;
  bool isParameterSystem = false;
  boost::optional<ScalableBuildData> scalableBuildData;
};

inline constexpr double residualTolerance = 1e-9;

// The context takes the infos of the subsystems and the constructor takes the subsystems
// themselves, so both must come from the same settings.
inline BuildContext analyse(mf::core::System const& system, Settings const& settings = {}) {
  return {system,
          residualTolerance,
          {},
          {},
          settings.isParameterSystem,
          CompiledMethods::infosOf(settings.subsystems),
          settings.scalableBuildData,
          true};
}

/// All registered methods of a system, compiled.
class CompiledSystem : public CompiledMethods {
 public:
  explicit CompiledSystem(mf::core::System const& system, Settings const& settings = {})
      : CompiledSystem(analyse(system, settings), settings.subsystems) {}
  explicit CompiledSystem(BuildContext const& context, Subsystems const& subsystems = {})
      : CompiledMethods({context.system().values, context.system().subsystemInstances,
                         context.expressionType(), method_registry_finish(method_registry()), context,
                         context.intermediateValues(), context.largeNamedConstants(), context.system().notes},
                        subsystems) {}

  Numbers values(TvDsMethodIdTag id, MethodInputs const& inputs = {}) const {
    return CompiledMethods::values(method_name(id), inputs);
  }
  SparseMatrixPOD pattern(TvDsMethodIdTag id) const { return CompiledMethods::pattern(method_name(id)); }

  Rows matrix(TvDsMethodIdTag id, TvDsMethodIdTag patternId, MethodInputs const& inputs = {}) const {
    return dense_rows(pattern(patternId), values(id, inputs));
  }
  /// A pattern as ones and zeros.
  Rows structure(TvDsMethodIdTag id) const {
    // The list needs one 1 for each stored entry, and ir has one element for each.
    return dense_rows(pattern(id), Numbers(pattern(id).ir.size(), 1));
  }

  // Both functions capture this, so the caller must not be used after the system is gone.
  MethodCaller caller() const {
    return {[this](TvDsMethodIdTag id, MethodInputs const& inputs) { return values(id, inputs); },
            [this](TvDsMethodIdTag id) { return pattern(id); }};
  }
};

}  // namespace test
