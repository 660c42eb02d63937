/*
 * Builds the predicates by which affine extractions recognise leaves and coefficients; each
 * captures its own copy of the tables it consults and so may outlive the arguments.
 */
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

ExpressionTest is_continuous_leaf(Values const& values) {
  return [values](Expression const& e) {
    return e.is<SubsystemValuePath>() || named_value<Continuous>(values, e) != nullptr;
  };
}

ExpressionTest is_dynamic_leaf(Values const& values) {
  return [values](Expression const& e) {
    auto const* const path = e.getIf<ValuePath>();
    // Time and subsystem values are no paths of the system itself, so they are settled before the
    // lookup.
    if (!path) return e.is<SubsystemValuePath>() || e.is<Time>();
    Value const& value = value_of(values, *path);
    return value.is<Continuous>() || value.is<Input>();
  };
}

ExpressionTest variability_at_most(variability::Id level, ExpressionVariability const& variabilities) {
  return [level, variabilities](Expression const& e) { return variabilities(e) <= level; };
}

}  // namespace corvanta::compiler::core
