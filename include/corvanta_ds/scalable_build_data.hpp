#pragma once

#include <boost/unordered/unordered_set.hpp>

#include "lang/path.hpp"

namespace corvanta::compiler::core {

/// What the compile of a system needs to know when the system is one of a bundle.
struct ScalableBuildData {
  /// The parameters that can be set at run time. The scalable-linear flags take all others for constants.
  boost::unordered_set<lang::core::ValuePath> runTimeParameters;
};

}  // namespace corvanta::compiler::core
