#pragma once

#include "engine/dynamic_system.h"
#include "support/method_checks.hpp"

namespace test {

/// Reaches the methods of `system`, which must outlive the result, through its allocators and entry points.
///
/// An input that is too short is padded with zeros, and one that is too long throws. Each result is filled
/// with a sentinel first, and the test fails if an element is left unwritten. Any number of threads may call
/// at once.
MethodCaller record_caller(TvDynamicSystem const& system);

}  // namespace test
