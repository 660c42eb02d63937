/*
 * Works out expressions of the mixed test system as plain numbers and renders path sets as text,
 * so that tests can compare both with literals. Evaluation loads a fixed table of atoms into a
 * `Point`, next to the caller's definitions, and applies the point to the expression. The table
 * takes its atoms from an instance of its own, so they match the caller's by variable and not by
 * object.
 */
#include "support/mixed_values.hpp"

#include <set>

#include "support/point.hpp"

namespace test {

using namespace mf::core;
using lang::core::make_matrix;

// The key has to be the name that `s` is declared with, and `v` the member that `sv` reads.
corvanta::compiler::core::SubsystemMethodInfos MixedValues::subsystems() {
  corvanta::compiler::core::SubsystemMethodInfos infos;
  infos["sub"].ioInfo.interfaceVariables.insert({"v", {}});
  return infos;
}

std::vector<double> at_point(Expression const& e, Values const& values) {
  static MixedValues const m;
  std::pair<Expression, Constant> const numbers[] = {{m.x, 2.0},
                                                     {dot(m.x), 13.0},
                                                     {m.y, 3.0},
                                                     {dot(m.y), 17.0},
                                                     {m.z, 5.0},
                                                     {m.w, make_matrix(2, 1, {7, 11})},
                                                     {dot(m.w), make_matrix(2, 1, {19, 23})},
                                                     {m.u, 0.5},
                                                     {m.p, 4.0},
                                                     {m.q, 6.0},
                                                     {m.on, true},
                                                     {m.d, 1.5},
                                                     {m.t, 0.25},
                                                     {m.sv, 0.75}};
  // The table holds no intermediates, so an expression that uses one needs its definition in
  // `values`.
  Point point{values};
  for (auto const& [atom, number] : numbers) point.set(atom, number);
  return point(e);
}

std::string names_of(PathSet const& paths) {
  std::set<std::string> sorted;
  // Sorting the texts makes the result independent of the order of the set; an empty set gives an
  // empty string.
  for (GeneralValuePath const& path : paths) sorted.insert(qbf::to_text(path));
  std::string names;
  for (std::string const& name : sorted) names += (names.empty() ? "" : " ") + name;
  return names;
}

}  // namespace test
