/*
 * Checks which columns each row of a total derivative depends on, directly or through modes, and
 * that finding them stays feasible for very large graphs. The first test goes through a compiled
 * system and compares whole patterns. The large ones fill columns, modes and intermediates by hand
 * and count the entries, so that repeated walks or stored lists would show as excessive time or
 * memory. The last compares the column sets with std::set.
 */
#include "methods/total_derivative.hpp"

#include <set>

#include "compiled_system.hpp"
#include "methods/column_sets.hpp"
#include "support/random.hpp"

namespace test {
namespace {

using namespace mf::core;

TEST(TotalDerivative, CountsThroughModesOnlyWhatLiesWithinAMode) {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y"), z = model.variable("z");
  auto const shared = model.intermediate("shared", y * y);
  // The row firstOutsideThenWithin meets shared outside a mode first and then again within this
  // one. Its y must still count as a mode dependency, while x, which stands in a branch and not in
  // the condition, must not.
  auto const inner = model.mode("inner", shared > 1);
  auto const outer = model.mode("outer", inner && z > 0);
  auto const gate = model.intermediate("gate", select(outer, 1.0, 2.0));
  model.output("direct", x + shared);
  model.output("firstOutsideThenWithin", shared + select(inner, x, 0.0));
  model.output("nested", gate);
  model.output("outsideAgain", shared);
  model.output("stopsAtACache", model.value("held", Cache{x}));

  CompiledSystem const compiled(model.system());
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_TDXY_P),
            (Rows{{1, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}));
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_MDXY_P),
            (Rows{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 0}, {0, 0, 0}}));
}

/// Graphs too large for anything but linear work, given to the matrix without an analysis of the system.
struct LargeTotalDerivative : testing::Test {
  Expression addColumn() {
    // The name comes from the current count, so columns are x0, x1 and so on without a clash, and
    // their order is the order of the calls.
    ValuePath const path("x" + std::to_string(columns.size()));
    columns.push_back({Var(path), 1});
    return path;
  }
  Expression name(Expression const& e) {
    ValuePath const path("i" + std::to_string(intermediates.size()));
    intermediates.insert({path, {e, {}}});
    return path;
  }
  std::size_t entryCount(SizedValues const& rows, bool modeDependenciesOnly) const {
    auto const info =
        build_total_derivative_matrix_info(columns, modes, intermediates, rows, modeDependenciesOnly);
    return from(construct_matrix(info, lang::core::type::Id::real).pattern).ir.size();
  }

  static constexpr std::size_t size = 100'000;
  VarSizePairs columns;
  IntermediateValues intermediates;
  BuildContext::ExpressionData modes;
};

TEST_F(LargeTotalDerivative, VisitsSharedIntermediatesOnceAlsoOutsideModes) {
  modes.add("on", {{}, addColumn() > 0});
  Expression e = select(ValuePath("on"), addColumn(), 0.0);
  // Each step uses the last one twice, so there are 2^60 paths from the top to the select; the
  // walk must remember what it has visited. Of the two columns, the one in the condition alone
  // counts when only modes are asked for.
  for (int i = 0; i < 60; ++i) e = name(e + e);
  EXPECT_EQ(entryCount({{e, 1}}, true), 1);
  EXPECT_EQ(entryCount({{e, 1}}, false), 2);
}

TEST_F(LargeTotalDerivative, DoesNotWalkAChainAgainForEveryRow) {
  Expressions const few{addColumn(), addColumn(), addColumn()};
  Expression link = few[0] + few[1] + few[2];
  SizedValues rows;
  // Each row contains all earlier links. Walking the chain anew for each would take about 5 * 10^9
  // steps, for a result of 3 * 100,000 entries.
  for (std::size_t i = 0; i < size; ++i) rows.push_back({link = name(link * few[i % few.size()]), 1});
  EXPECT_EQ(entryCount(rows, false), few.size() * size);
}

TEST_F(LargeTotalDerivative, DoesNotListEveryPartialSum) {
  Expression sum = 0.0;
  // The partial sum after i steps depends on i columns, so lists for all of them would hold about
  // 5 * 10^9 entries, where the one row asked for has 100,000.
  for (std::size_t i = 0; i < size; ++i) sum = name(sum + sin(sum) * addColumn());
  EXPECT_EQ(entryCount({{sum, 1}}, false), size);
}

TEST(ColumnSets, AgreeWithPlainSets) {
  constexpr std::uint32_t columnCount = 200;
  Random random(1);
  ColumnSets sets(columnCount);
  std::vector<std::pair<ColumnSets::Set, std::set<std::uint32_t>>> made{{ColumnSets::none, {}}};
  for (std::uint32_t i = 0; i < columnCount; ++i) made.push_back({ColumnSets::single(i), {i}});
  for (int round = 0; round < 2000; ++round) {
    std::vector<ColumnSets::Set> parts;
    std::set<std::uint32_t> expected;
    for (std::size_t i = random.below(5); i > 0; --i) {
      // Taking the newest set one time in three builds unions of unions. The references into made
      // are no longer used when the push_back below may move its elements.
      auto const& [set, members] = random.oneIn(3) ? made.back() : random.pick(made);
      parts.push_back(set);
      expected.insert(members.begin(), members.end());
    }
    made.push_back({sets.unite(parts), expected});
  }
  // Checking after all unions also shows whether a later one has changed an earlier set. The
  // listing is sorted since std::set iterates in ascending order; a column listed twice would
  // fail.
  for (auto const& [set, members] : made) {
    std::vector<std::uint32_t> listed = sets.columns(set);
    std::ranges::sort(listed);
    ASSERT_THAT(listed, testing::ElementsAreArray(members));
  }
}

}  // namespace
}  // namespace test
