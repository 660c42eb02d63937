#pragma once

#include <string>
#include <vector>

#include "method/subsystem_info.hpp"
#include "mf/search.hpp"
#include "mf/system_builder.hpp"

namespace test {

/// A system with a value of each variability and no equation yet. The comments give the point at which
/// `at_point` evaluates.
struct MixedValues : mf::core::SystemBuilder {
  using Expression = mf::core::Expression;

  Expression const x = variable("x");                                         // 2, and x' = 13
  Expression const y = variable("y");                                         // 3, and y' = 17
  Expression const z = variable("z");                                         // 5
  Expression const w = variable("w", lang::core::make_matrix(2, 1, {0, 0}));  // [7, 11], and w' = [19, 23]
  Expression const u = input("u");                                            // 0.5
  Expression const p = parameter("p");                                        // 4
  Expression const q = parameter("q");                                        // 6
  Expression const on = mode("on", x > 0);                                    // true
  Expression const d = value("d", mf::core::DiscreteExplicit{0.0, x});        // 1.5
  Expression const t = mf::core::Time();                                      // 0.25
  Expression const sv = instance("s", {"sub"})["v"];                          // 0.75

  /// Describes the subsystem of the instance `s`.
  static corvanta::compiler::core::SubsystemMethodInfos subsystems();
};

/// The elements of `e`, whose definitions are in `values`, at the point of `MixedValues`.
std::vector<double> at_point(mf::core::Expression const& e, mf::core::Values const& values = {});

/// The paths in alphabetical order, with blanks between them.
std::string names_of(mf::core::PathSet const& paths);

}  // namespace test
