#pragma once

#include <vector>

#include "method/dense_builders.hpp"
#include "mf/arithmetic.hpp"
#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// Builds a method whose value is a column of `T` that the analysis of the system has already settled.
template <class T>
class ConstantMethodBuilder {
 public:
  ConstantMethodBuilder(ValuesFcn values, DenseComposition composition)
      : values_(std::move(values)), composition_(std::move(composition)) {}

  /// Throws `lang::core::InvalidExpressions1` if the composition leaves no expression.
  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const {
    auto const [parts, intermediates] =
        composition_(values_(build_context(context), dependencies), context, dependencies, infos);
    return {.value = parts.size() == 1 ? parts.front() : mf::core::column(parts),
            .intermediates = intermediates};
  }

 private:
  ValuesFcn values_;
  DenseComposition composition_;
};

// The flag methods differ in their values alone.
using ModeVariabilityBuilder = ConstantMethodBuilder<bool>;
using SlfBuilder = ConstantMethodBuilder<bool>;
using VxBuilder = ConstantMethodBuilder<bool>;
using LvBuilder = ConstantMethodBuilder<bool>;
using SlvBuilder = ConstantMethodBuilder<bool>;
using NldvBuilder = ConstantMethodBuilder<bool>;

/// The values of such a method: one constant column, also if it has no elements.
template <class T>
Expressions constant_column(std::vector<T> const& elements) {
  return {lang::core::Constant(lang::core::Array<T>(elements))};
}
inline Expressions constant_column(std::vector<bool> const& flags) {
  return {lang::core::Constant(lang::core::bool_vector_to_array_constant(flags))};
}

/// The `constant_column` that repeats the entry of each record for each of its elements.
/// `entryAndCount` gives the pair of both.
template <class T, class Records, class F>
Expressions per_element(Records const& records, F entryAndCount) {
  std::vector<T> elements;
  for (auto const& record : records) {
    auto const [entry, count] = entryAndCount(record);
    elements.insert(elements.end(), count, entry);
  }
  return constant_column(elements);
}

}  // namespace corvanta::compiler::core
