#pragma once

#include "mf/system.hpp"
#include "support/method_checks.hpp"

namespace test {

/// A model with every supported kind of value, on which each of the 128 methods has content.
/// It has no subsystems and no external functions, and `DsXform` leaves its order as it is.
mf::core::System all_methods_model();

/// All inputs of that model, at a point where it is smooth.
MethodInputs all_methods_point();

/// How the model was compiled.
struct AllMethodsBuild {
  double residualTolerance;
  bool isParameterSystem = false;
};

/// Checks every method of the compiled model at that point: the derivatives against differences, and all else
/// against a calculation by hand.
void expect_all_methods(MethodCaller const& methods, AllMethodsBuild const& build);

}  // namespace test
