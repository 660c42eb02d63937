// A relay: x' = 2 d - x, where d turns to -1 when x rises through 1 and to 1 when x falls through -1, and a
// sampler that holds x as m at each whole second. It compiles the model, takes it through its events with the
// example's simulation, and prints the times of the events and the values between them.
//
// By hand: from x = 0 and d = 1, x = 2 (1 - exp(-t)) reaches 1 at ln 2; from there x = -2 + 6 exp(-t) falls
// to -1 at ln 6, then x = 2 - 18 exp(-t) rises to 1 at ln 18, and x = -2 + 54 exp(-t) follows. So the relay
// switches at 0.6931, 1.7918 and 2.8904; x is 0.7869 at 0.5, -0.6612 at 1.5, 0.5225 at 2.5 and -0.3693 at
// 3.5; and the sampler holds x(0) = 0, x(1) = 0.2073, x(2) = -0.4360 and x(3) = 0.6885.

#include <cstdio>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "mf/system_builder.hpp"
#include "solver/ida_driver.hpp"

namespace {

mf::core::System relay() {
  using namespace mf::core;
  SystemBuilder model;
  auto const x = model.variable("x");
  // An update names the value that it updates, before the value is declared.
  Expression const d = ValuePath("d"), m = ValuePath("m");

  // A mode is fixed between events. Just past a root the engine settles the modes before it takes the
  // updates, so the update of d sees on which side x went.
  auto const high = model.mode("high", x > 1.0), low = model.mode("low", x < -1.0);
  model.value("d", DiscreteExplicit{1.0, select(high, -1.0, select(low, 1.0, d))});
  model.zeroCrossing({x - 1, ZcType::rising});
  model.zeroCrossing({x + 1, ZcType::falling});

  // Every update is taken at every event; the guard keeps m as it was at the relay's.
  auto const hit = model.value("hit", SampleHit{.period = 1.0, .offset = 0.0});
  model.value("m", DiscreteExplicit{0.0, select(hit, x, m)});

  model.equation(dot(x) - 2 * d + x);
  return model.system();
}

}  // namespace

int main() {
  auto const system = corvanta::compiler::core::DynamicSystemCompiler()(relay());

  example::Evaluator evaluator(*system);
  evaluator.start();
  example::Simulation simulation(evaluator, {.relativeTolerance = 1e-10, .absoluteTolerance = 1e-12});
  auto const discretes = evaluator.reals(TV_DS_INPUT_REAL_DISCRETES);

  std::printf("%6s %8s", "t", "x");
  for (std::size_t i = 0; i < discretes.size(); ++i)
    std::printf(" %8s", system->realDiscreteElements[i].path);
  std::printf("\n");
  for (double const t : {0.5, 1.5, 2.5, 3.5}) {
    simulation.advance(t);
    std::printf("%6.1f %8.4f", t, evaluator.states()[0]);
    for (double const value : discretes) std::printf(" %8.4f", value);
    std::printf("\n");
  }
  std::printf("events at");
  for (double const t : simulation.eventTimes()) std::printf(" %.4f", t);
  std::printf("\n");
}
