#pragma once

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "context/build_context.hpp"
#include "support/mixed_values.hpp"

namespace test {

struct Build {
  bool isParameterSystem = false;
  bool isScalable = false;
  bool identifyLargeConstants = true;
};

/// The context of a model whose instances, if any, are those of `MixedValues`. The tolerance is 1e-9.
inline corvanta::compiler::core::BuildContext context_of(mf::core::SystemBuilder const& model,
                                                         Build build = {}) {
  return {model.system(),
          1e-9,
          {},
          {},
          build.isParameterSystem,
          MixedValues::subsystems(),
          boost::make_optional(build.isScalable, corvanta::compiler::core::ScalableBuildData()),
          build.identifyLargeConstants};
}

/// The elements of each block by the name of its column.
using Blocks = std::map<std::string, std::vector<double>>;

/// The blocks of a row at the point of `MixedValues`. They may use secondary values.
template <class Row>
Blocks blocks_of(Row const& row, corvanta::compiler::core::BuildContext const& context) {
  mf::core::Values values = context.system().values;
  for (auto const& entry : context.secondaryValues()) values.insert(entry);
  Blocks blocks;
  for (auto const& [column, block] : row) {
    EXPECT_TRUE(context.expressionType()(block).isArray()) << block;
    blocks[qbf::to_text(column)] = at_point(block, values);
  }
  return blocks;
}

}  // namespace test
