#pragma once

#include <vector>

#include "mf/system_builder.hpp"
#include "support/random.hpp"

namespace test {

/// Makes random well-typed expressions of every kind, operator and ground type that can be compiled.
/// They share nodes freely, and declare the parameters, constants and intermediates that they use.
///
/// Their external function is "echo", which takes a numbering constant and a value, and returns that value.
class AnyExpressions {
 public:
  using Expression = mf::core::Expression;
  using Type = lang::core::Type;

  /// Without `hasEffects` there are no assertions, external calls or indices out of range.
  AnyExpressions(Random& random, mf::core::SystemBuilder& model, bool hasEffects)
      : random_(random), model_(model), hasEffects_(hasEffects) {}

  /// A scalar or an array.
  Type type();
  /// Mostly small numbers, among them NaN, infinities, both zeros and the limits of the integers.
  lang::core::Constant constant(Type const& type);
  Expression operator()(Type const& type, int depth);

 private:
  using Ground = lang::core::type::Id;

  Type shaped(Ground base);
  lang::core::ValuePath newName();
  Expression leaf(Type const& type);
  Expression wrapped(Type const& type, int depth);
  Expression operation(Type const& type, int depth);
  Expression arranged(Type const& type, int depth);
  Expression reduced(Type const& type, int depth);
  Expression indexed(Type const& type, int depth);
  Expression index(Type const& shape, std::size_t extent, int depth);
  Expression lookedUp(Type const& type, int depth);

  Random& random_;
  mf::core::SystemBuilder& model_;
  bool hasEffects_;
  std::vector<std::pair<Type, Expression>> made_;
  int count_ = 0;
};

}  // namespace test
