#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions zero_crossing_values(BuildContext const& context, DependencyValues const&) {
  auto const& expressions = context.zcData().expressions();
  TimeDerivativeCheck check(context);
  for (std::size_t i = 0; i < expressions.size(); ++i)
    check(expressions[i], {"zero crossing", i, expressions[i]});
  return {expressions.begin(), expressions.end()};
}

}  // namespace

void register_zero_crossing_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_ZC, zero_crossing_values, Ground::real, mf::core::TypeSet::allTypes());
}

}  // namespace corvanta::compiler::core
