/*
 * Refuses every lookup, wrapping the argument types in one tuple so the message shows them
 * together.
 */
#include "lang/external_function.hpp"

#include "lang/messages.hpp"

namespace lang::core {

ExternalFunctionInstance default_resolver(qbf::BasicZtIdPath<1> const& name, Types const& argumentTypes) {
  throw qbf::MessageException(messages::UnknownFunction(name, Type(TupleType(argumentTypes))));
}

}  // namespace lang::core
