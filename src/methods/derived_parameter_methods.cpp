/*
 * Returns the expressions of a system's derived parameters, split by ground type into four
 * registered methods. A method walks the paths that the context lists for its ground type, reads
 * the parameter among the system's values, and hands its expression to a time derivative check
 * before returning it. The result keeps the order of that path list.
 */
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

template <Ground groundType>
Expressions derived_parameter_values(BuildContext const& context, DependencyValues const&) {
  TimeDerivativeCheck check(context);
  return qbf::transformed(context.derivedParameters(groundType), [&](ValuePath const& p) {
    // The value is read as a derived parameter with no test, so the context's list must name
    // nothing else.
    auto const& parameter = mf::core::value_of(context.system().values, p).get<mf::core::DerivedParameter>();
    check(parameter.expression, p, parameter.origin);
    return parameter.expression;
  });
}

constexpr auto derived_parameter_values_bool = derived_parameter_values<Ground::boolean>;
constexpr auto derived_parameter_values_int = derived_parameter_values<Ground::int32>;
constexpr auto derived_parameter_values_unsigned = derived_parameter_values<Ground::uint32>;
constexpr auto derived_parameter_values_real = derived_parameter_values<Ground::real>;

}  // namespace

void register_derived_parameter_methods(MethodTable& table) {
  using enum lang::core::type::Id;
  using mf::core::TypeSet;
  table.numeric(TV_DS_METHOD_DERIVED_LOGICAL, derived_parameter_values_bool, int32, booleans);
  table.numeric(TV_DS_METHOD_DERIVED_INTEGER, derived_parameter_values_int, int32, TypeSet(int32));
  table.numeric(TV_DS_METHOD_DERIVED_INDEX, derived_parameter_values_unsigned, int32, TypeSet(uint32));
  table.numeric(TV_DS_METHOD_DERIVED_REAL, derived_parameter_values_real, real, reals);
}

}  // namespace corvanta::compiler::core
