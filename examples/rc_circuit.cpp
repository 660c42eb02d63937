// A capacitor that charges through a resistor: builds the equation, compiles it, and prints the matrices of
// M v' = A v + B u.

#include <cstdio>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "mf/system_builder.hpp"

int main() {
  double const R = 1e3;
  double const C = 1e-6;
  mf::core::SystemBuilder model;
  auto const u = model.input("u");
  auto const v = model.variable("v");
  model.equation(C * dot(v) - (u - v) / R);

  auto const system = corvanta::compiler::core::DynamicSystemCompiler()(model.system());

  TvDynamicSystemInput const input{};  // These matrices are constant, so they read nothing.
  auto const print = [&](char const* name, TvDsMethodId method) {
    auto* entries =
        static_cast<QbRealVector*>(system->allocators[method](system.get(), qb_default_allocator()));
    system->methods[method](system.get(), &input, entries);
    std::printf("%s = %g\n", name, entries->data[0]);
    qb_destroy_real_vector(entries, qb_default_allocator());
  };
  print("M", TV_DS_METHOD_M);
  print("A", TV_DS_METHOD_A);
  print("B", TV_DS_METHOD_B);
}
