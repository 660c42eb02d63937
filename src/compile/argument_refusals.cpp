#include "compile/argument_refusals.hpp"

#include "compile/messages.hpp"
#include "mf/search.hpp"

namespace corvanta::compiler::core {

mf::core::ModelError argument_refusal(mf::core::InstanceArgument const& argument,
                                      resource_core::BaseMsgID message) {
  mf::core::ModelError error(std::move(message));
  if (auto const origin = reportable_origin(argument.value)) error.locate(*origin);
  return error;
}

mf::core::ModelError unsupported_argument(mf::core::InstanceArgument const& argument,
                                          std::string const& instance) {
  return argument_refusal(argument, ds::UnsupportedArgument(instance, argument.name, argument.value));
}

}  // namespace corvanta::compiler::core
