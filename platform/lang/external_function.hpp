#pragma once

#include <functional>

#include <boost/function.hpp>

#include "lang/type.hpp"
#include "qbf/identifier.hpp"

namespace lang::core {

/// A function outside the model, chosen for one list of argument types.
///
/// It is called as `function(result, arguments)`, where `arguments` is an array of `void const*`, one per
/// argument. A scalar or an array is passed as the address of its elements, laid out as in a `Constant`; a
/// tuple as the address of an array of pointers, one per member. `result` has the same form. It may throw.
class ExternalFunctionInstance {
 public:
  using Function = std::function<void(void* result, void const* arguments)>;

  ExternalFunctionInstance(Type returnType, Function function)
      : returnType_(std::move(returnType)), function_(std::move(function)) {}

  Type const& returnType() const { return returnType_; }
  Function const& function() const { return function_; }

 private:
  Type returnType_;
  Function function_;
};

/// Finds an external function by its name and argument types, or throws. Called from several threads.
using ExternalFunctionResolver =
    boost::function<ExternalFunctionInstance(qbf::BasicZtIdPath<1> const&, Types const&)>;

/// The resolver that knows no function: throws a `qbf::MessageException` that names the one asked for.
ExternalFunctionInstance default_resolver(qbf::BasicZtIdPath<1> const& name, Types const& argumentTypes);

/// The return type of an external function, as a resolver gives it.
struct ResolverFcnType {
  ExternalFunctionResolver resolver;

  Type operator()(qbf::BasicZtIdPath<1> const& name, Types const& argumentTypes) const {
    return resolver(name, argumentTypes).returnType();
  }
};

}  // namespace lang::core
