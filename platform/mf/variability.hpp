#pragma once

#include <memory>

#include <boost/function.hpp>

#include "mf/system.hpp"

namespace mf::core {

namespace variability {

/// How often something changes. An expression has the highest level of what it uses.
enum class Id : int {
  constant = 0,
  parameter = 1,  ///< Parameters, derived parameters and the start time.
  mode = 2,
  discrete = 3,   ///< Discrete values, caches and sample hits.
  continuous = 4  ///< States, inputs, delayed values, time, `Dot` and subsystem values.
};

}  // namespace variability

template <class Result>
class SharedAnswers;

/// Gives the variability of an expression. Like `ExpressionType`, it may be called from several threads at
/// once and keeps its answers for large subexpressions.
class ExpressionVariability {
 public:
  using SymbolFcn = boost::function<variability::Id(ValuePath const&)>;

  /// Knows no path until it is given a symbol function. Subsystem values are always continuous.
  ExpressionVariability();

  variability::Id operator()(Expression const& e) const;
  void symbolVariabilityFcn(SymbolFcn function);

 private:
  SymbolFcn symbolFcn_;
  std::shared_ptr<SharedAnswers<variability::Id>> answers_;
};

/// The level of a value, or nothing if it has the level of its `defining_expression`.
using ValueLevelFcn = boost::function<boost::optional<variability::Id>(ValuePath const&, Value const&)>;

/// The analysis over `values` as they are now, by the levels above or by a rule of the caller's.
/// Throws a `ModelError` for an undefined path or a cycle in a definition that it follows.
ExpressionVariability system_variabilities(Values const& values);
ExpressionVariability system_variabilities(Values const& values, ValueLevelFcn const& levelOf);
inline ExpressionVariability system_variabilities(System const& system) {
  return system_variabilities(system.values);
}

}  // namespace mf::core
