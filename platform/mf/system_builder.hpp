#pragma once

#include <string_view>

#include "mf/arithmetic.hpp"
#include "mf/system.hpp"

namespace mf::core {

/// Writes a system down one declaration at a time. Declaring a value gives the expression that names it;
/// declaring a name twice throws a `ModelError`.
///
///     SystemBuilder model;
///     auto const u = model.input("u");
///     auto const v = model.variable("v");
///     model.equation(1e-6 * dot(v) - (u - v) / 1e3);
///     System const system = model.system();
class SystemBuilder {
 public:
  /// Names the values of a subsystem instance: `s["v"]`.
  struct Instance {
    SubsystemId id;
    Expression operator[](ValuePath const& path) const { return SubsystemValuePath{id, path}; }
  };

  Expression value(ValuePath const& path, Value value);
  Expression variable(ValuePath const& path, Expression initialValue = 0.0);
  Expression input(ValuePath const& path, lang::core::Type const& type = {});
  Expression parameter(ValuePath const& path, lang::core::Type const& type = {});
  Expression derivedParameter(ValuePath const& path, Expression definition);
  Expression constant(ValuePath const& path, Constant value);
  Expression intermediate(ValuePath const& path, Expression definition);
  Expression mode(ValuePath const& path, Expression definition);

  /// An observable without an initial value gets its expression as one.
  void observable(ValuePath const& path, Observable observable);
  void output(ValuePath const& path, Expression expression);

  void equation(Expression residual, Flags flags = {});
  void constraint(Expression residual, Flags flags = {});
  void initialEquation(Expression residual, Priority::Type priority = Priority::none, Flags flags = {});
  void assertion(Assert assertion);
  void zeroCrossing(ZeroCrossing crossing);

  Instance instance(SubsystemId const& id, SubsystemInstance instance);

  /// Adds a text to the notes and returns its number.
  unsigned note(std::string_view text);
  /// The origin of a component whose path and name are `object`, on a line (counted from 1) of `file`.
  Origin origin(std::string_view object, std::string_view file, unsigned line);

  System const& system() const { return system_; }

 private:
  System system_;
  qbf::SequenceSet<std::string> noteTexts_;
};

}  // namespace mf::core
