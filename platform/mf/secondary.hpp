#pragma once

#include <vector>

#include "mf/system.hpp"

namespace mf::core {

/// Collects the names that a `SecondaryVariableFactory` must not use.
class SecondaryVariableFactoryBuilder {
 public:
  explicit SecondaryVariableFactoryBuilder(ValuePath stem) : stem_(std::move(stem)) {}
  void operator()(ValuePath const& taken);

 private:
  friend class SecondaryVariableFactory;
  ValuePath stem_;
  qbf::SequenceSet<ValuePath> taken_;
};

/// Names and keeps the values that an operation introduces: the stem, an underscore and a number.
class SecondaryVariableFactory {
 public:
  explicit SecondaryVariableFactory(SecondaryVariableFactoryBuilder builder) : names_(std::move(builder)) {}
  /// A factory that avoids the paths of the observables and values.
  static SecondaryVariableFactory build(Observables const& observables, Values const& values,
                                        ValuePath const& stem);
  static SecondaryVariableFactory build(System const& system, ValuePath const& stem) {
    return build(system.observables, system.values, stem);
  }

  /// Keeps `value` under a new name, and returns the name.
  ValuePath operator()(Value value);

  /// Appends the values made so far, in the order of their making, to a table that may hold some of them
  /// already. Throws a `ModelError` if it holds another value of one of their names, which a factory built
  /// on another table may have made.
  void incorporate(Values& values) const;
  Values incorporateCopy(Values values) const;

 private:
  SecondaryVariableFactoryBuilder names_;
  std::size_t lastNumber_ = 0;
  std::vector<Values::value_type> made_;
};

}  // namespace mf::core
