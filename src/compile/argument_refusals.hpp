#pragma once

#include "mf/model_error.hpp"
#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// A refusal of `argument` that says `message`, at the argument's origin if it has one.
mf::core::ModelError argument_refusal(mf::core::InstanceArgument const& argument,
                                      resource_core::BaseMsgID message);

/// The refusal of `argument` of `instance`, named by its path from the top, for being neither a literal nor
/// a parameter of the system that holds the instance.
mf::core::ModelError unsupported_argument(mf::core::InstanceArgument const& argument,
                                          std::string const& instance);

/// Names the type that an argument was taken for, as every `qbf::BadGet` does, and has the refusal that
/// names the instance and the argument as its cause.
class ArgumentOfAnotherKind : public qbf::Cloneable<ArgumentOfAnotherKind, qbf::BadGet> {
 public:
  ArgumentOfAnotherKind(std::type_info const& expectedType, mf::core::ModelError const& refusal)
      : Cloneable(expectedType) {
    addCause(refusal);
  }
};

/// Throws the `qbf::BadGet` of an argument that uses a value of an instance, which is no path of the holder.
[[noreturn]] inline void refuse_value_of_instance(mf::core::InstanceArgument const& argument,
                                                  std::string const& instance) {
  throw ArgumentOfAnotherKind(typeid(lang::core::ValuePath), unsupported_argument(argument, instance));
}

}  // namespace corvanta::compiler::core
