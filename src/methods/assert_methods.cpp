/*
 * Supplies the predicates of the dynamic, parameter and initial asserts as three int32 methods,
 * which differ only in the list of asserts they read.
 */
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

// Predicates, messages, ids and positions are parallel lists: index `i` means the same assert in
// each.
Expressions predicates(BuildContext const& context, BuildContext::AssertData const& asserts) {
  Expressions values;
  for (std::size_t i = 0; i < asserts.predicates().size(); ++i) {
    Expression const& predicate = asserts.predicates()[i];
    std::string const message = qbf::to_text(asserts.messages()[i]);
    // An assert without a message is named by its id instead.
    with_element_count(context, predicate, 1, "predicate of the assert",
                       message.empty() ? asserts.ids()[i].view() : message);
    values.push_back(mf::core::Conversion(predicate, Ground::int32));
  }
  // A separate loop, so the element counts of all predicates have been gone through before the
  // first derivative check. It takes the predicates as written, not the converted ones.
  TimeDerivativeCheck check(context);
  for (std::size_t i = 0; i < asserts.predicates().size(); ++i) {
    Expression const& predicate = asserts.predicates()[i];
    check(predicate, {"assert", asserts.positions()[i], predicate});
  }
  return values;
}

Expressions extract_dynamic_asserts(BuildContext const& context, DependencyValues const&) {
  return predicates(context, context.dynamicAsserts());
}

Expressions extract_param_asserts(BuildContext const& context, DependencyValues const&) {
  return predicates(context, context.parameterAsserts());
}

Expressions extract_initial_asserts(BuildContext const& context, DependencyValues const&) {
  return predicates(context, context.initialAsserts());
}

}  // namespace

void register_assert_methods(MethodTable& table) {
  // The type given here must agree with the conversion in `predicates`.
  table.numeric(TV_DS_METHOD_ASSERT_DYNAMIC, extract_dynamic_asserts, Ground::int32);
  table.numeric(TV_DS_METHOD_ASSERT_PARAMETER, extract_param_asserts, Ground::int32);
  table.numeric(TV_DS_METHOD_ASSERT_INITIAL, extract_initial_asserts, Ground::int32);
}

}  // namespace corvanta::compiler::core
