/*
 * Builds three expressions of extreme size whose slope and offset are known exactly, so that a
 * test can check the result as well as the walk.
 */
#include "support/large_expressions.hpp"

namespace test {
namespace {

using namespace mf::core;

constexpr int length = 100'000;

Expression doubled(SystemBuilder&, Expression const& x) {
  Expression e = x + 1.0;
  // Both operands are the same node, so 60 steps give (x + 1) * 2^60 with about 60 nodes.
  for (int i = 0; i < 60; ++i) e = e + e;
  return e;
}

Expression nested(SystemBuilder&, Expression const& x) {
  Expression e = 0.0;
  // Even steps add x and odd ones add 1, hence 50,000 of each.
  for (int i = 0; i < length; ++i) e = i % 2 == 0 ? e + x : 1.0 + e;
  return e;
}

/// Declared from the last to the first, so that value order is of no help.
Expression chained(SystemBuilder& model, Expression const& x) {
  auto const link = [](int i) { return ValuePath("link" + std::to_string(i)); };
  for (int i = length; i > 0; --i) model.intermediate(link(i), link(i - 1) + (i % 2 == 0 ? x : 1.0));
  model.intermediate(link(0), 0.0);
  return link(length);
}

}  // namespace

std::vector<LargeExpression> large_expressions() {
  return {{"doubled", doubled, 0x1p60, 0x1p60},
          {"nested", nested, length / 2, length / 2},
          {"chained", chained, length / 2, length / 2}};
}

}  // namespace test
