#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mf/system_builder.hpp"

namespace test {

/// An expression `slope·x + offset` whose shape defeats a walk that recurses or visits shared nodes again.
struct LargeExpression {
  std::string name;
  std::function<mf::core::Expression(mf::core::SystemBuilder&, mf::core::Expression const& x)> build;
  double slope;
  double offset;
};

/// One doubled 60 times, one nested 100,000 deep, and one at the end of 100,000 intermediates.
std::vector<LargeExpression> large_expressions();

}  // namespace test
