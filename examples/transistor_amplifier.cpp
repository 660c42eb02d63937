// A two-stage amplifier driven by a 100 Hz sine: a stiff system of index 1 with a singular mass matrix. It is
// the problem "transamp" of F. Mazzia and C. Magherini, Test Set for Initial Value Problem Solvers.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "mf/system_builder.hpp"
#include "solver/ida_driver.hpp"

namespace {

constexpr double endTime = 0.2;
constexpr std::array published{-0.5562145012262709e-2, 3.006522471903042, 2.849958788608128,
                               2.926422536206241,      2.704617865010554, 2.761837778393145,
                               4.770927631616772,      1.236995868091548};
constexpr double requiredDigits = 6;

/// The unknowns are the node voltages, and each equation adds up the currents that leave one node.
mf::core::System amplifier() {
  using mf::core::Expression;
  double const Ub = 6, UF = 0.026, alpha = 0.99, beta = 1e-6;
  double const R0 = 1000, R = 9000;
  double const C1 = 1e-6, C2 = 2e-6, C3 = 3e-6, C4 = 4e-6, C5 = 5e-6;

  mf::core::SystemBuilder model;
  auto const y1 = model.variable("y1", 0.0), y2 = model.variable("y2", Ub / 2);
  auto const y3 = model.variable("y3", Ub / 2), y4 = model.variable("y4", Ub);
  auto const y5 = model.variable("y5", Ub / 2), y6 = model.variable("y6", Ub / 2);
  auto const y7 = model.variable("y7", Ub), y8 = model.variable("y8", 0.0);

  auto const Ue = 0.1 * sin(200 * std::numbers::pi * Expression(mf::core::Time()));
  auto const g1 = model.intermediate("g1", beta * (exp((y2 - y3) / UF) - 1));
  auto const g2 = model.intermediate("g2", beta * (exp((y5 - y6) / UF) - 1));

  model.equation(C1 * (dot(y1) - dot(y2)) + (y1 - Ue) / R0);
  model.equation(C1 * (dot(y2) - dot(y1)) + y2 / R + (y2 - Ub) / R + (1 - alpha) * g1);
  model.equation(C2 * dot(y3) + y3 / R - g1);
  model.equation(C3 * (dot(y4) - dot(y5)) + (y4 - Ub) / R + alpha * g1);
  model.equation(C3 * (dot(y5) - dot(y4)) + y5 / R + (y5 - Ub) / R + (1 - alpha) * g2);
  model.equation(C4 * dot(y6) + y6 / R - g2);
  model.equation(C5 * (dot(y7) - dot(y8)) + (y7 - Ub) / R + alpha * g2);
  model.equation(C5 * (dot(y8) - dot(y7)) + y8 / R);
  return model.system();
}

}  // namespace

int main() {
  auto const system = corvanta::compiler::core::DynamicSystemCompiler()(amplifier());

  example::Evaluator evaluator(*system);
  evaluator.start();
  // Without a limit on the step, the accuracy varies erratically with the tolerances.
  auto const work =
      integrate(evaluator, endTime, {.relativeTolerance = 1e-8, .absoluteTolerance = 1e-8, .maxStep = 2e-6});

  std::printf("t = %g after %ld steps and %ld Jacobians\n", evaluator.time(), work.steps, work.jacobians);
  std::printf("%4s %16s %16s\n", "", "computed", "published");
  for (std::size_t i = 0; i < published.size(); ++i) {
    std::printf("%-4s %16.12f %16.12f\n", system->variableElements[i].path, evaluator.states()[i],
                published[i]);
  }
  double const digits = example::correct_digits(evaluator.states(), published);
  std::printf("correct_digits: %.1f\n", std::floor(10 * digits) / 10);
  return digits >= requiredDigits ? EXIT_SUCCESS : EXIT_FAILURE;
}
