#include "compile/adjust_diag_sys.hpp"

#include "compile/parameter_paths.hpp"

namespace mf::core {

using corvanta::compiler::core::parameter_paths;

System AdjustDiagSys::operator()(System const& source, System const& derived, bool allowExtra) const {
  auto const wanted = parameter_paths(source);
  auto const present = parameter_paths(derived);
  if (wanted == present) return derived;
  if (!allowExtra && wanted.size() != present.size()) throw InconsistentRuntimeParameterSets();

  Values values;
  values.reserve(derived.values.size());
  for (ValuePath const& path : wanted) {
    Value const* const value = derived.values.lookup(path);
    if (!value || !value->is<Parameter>()) throw InconsistentRuntimeParameterSets();
    values.insert({path, *value});
  }
  // The map passes over those that it holds already.
  for (auto const& entry : derived.values) values.insert(entry);

  System adjusted = derived;
  adjusted.values = values;
  return adjusted;
}

}  // namespace mf::core
