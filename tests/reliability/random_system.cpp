/*
 * Builds a random model and, alongside, one point of it in two forms: `point` for evaluating
 * expressions, and `inputs` with `slopes` for calling compiled methods. The draws come from one
 * seeded generator, so an added draw alters what follows it for the same seed. Atoms come first,
 * then the modes and intermediates over them, then the equations, which need the states.
 */
#include "reliability/random_system.hpp"

namespace test {

using namespace mf::core;
using lang::core::matrix_type;
using lang::core::Type;

namespace {

void append(std::vector<double>& list, Constant const& value) {
  for (double const element : elements_of(value)) list.push_back(element);
}

}  // namespace

RandomSystem::RandomSystem(std::uint64_t seed) : random_(seed) {
  declareAtoms();
  declareDefinitions();
  declareEquations();
  // Copied last, because massTerm() still adds intermediates while the equations are declared.
  point.values = model.system().values;
}

/// Gives an atom numbers, and lets later expressions use it.
Expression RandomSystem::place(Expression const& atom, Type const& type, TvDynamicSystemInputId input) {
  // The same value goes to both forms, and the list for `input` grows in the order of declaration.
  Constant const value = make_.constant(type);
  point.set(atom, value);
  append(inputs[input], value);
  make_.addAtom(atom, type);
  return atom;
}

void RandomSystem::declareAtoms() {
  auto const some = [&](std::size_t least, std::size_t most, auto declare) {
    // `most` is included: some(1, 5) takes from 1 + 0 to 1 + 4.
    for (std::size_t count = least + random_.below(most - least + 1); count > 0; --count)
      declare(make_.type());
  };
  some(0, 2,
       [&](Type const& type) { place(model.parameter(name("p"), type), type, TV_DS_INPUT_REAL_PARAMETERS); });
  // Declared while the atoms are just parameters and earlier derived ones, so the expression
  // cannot depend on an input or a state. Its value is not put into `inputs`.
  some(0, 2,
       [&](Type const& type) { make_.addAtom(model.derivedParameter(name("q"), make_(type, 1)), type); });
  some(0, 1, [&](Type const&) {
    make_.addAtom(model.constant(name("table"), make_.constant(matrix_type(12))), matrix_type(12));
  });
  some(0, 2, [&](Type const& type) { place(model.input(name("u"), type), type, TV_DS_INPUT_INPUTS); });
  some(0, 1, [&](Type const& type) {
    place(model.value(name("d"), DiscreteExplicit{zeros(type), zeros(type)}), type,
          TV_DS_INPUT_REAL_DISCRETES);
  });
  some(0, 1, [&](Type const& type) {
    Expression const signal = make_(type, 1);
    place(model.value(name("late"), Delayed{signal, make_({}, 1), zeros(type), 9.0}), type,
          TV_DS_INPUT_DELAYED);
  });
  // At least one, since massTerm() and the last observable pick from `states_`.
  some(1, 5, [&](Type const& type) {
    Expression const x = place(model.variable(name("x"), make_.constant(type)), type, TV_DS_INPUT_STATES);
    states_.emplace_back(x, type);
    Constant const slope = make_.constant(type);
    point.set(dot(x), slope);
    append(slopes, slope);
  });
  place(Time(), {}, TV_DS_INPUT_TIME);
  inputs[TV_DS_INPUT_START_TIME] = {0};
}

void RandomSystem::declareDefinitions() {
  for (std::size_t count = random_.below(3); count > 0; --count) {
    // The methods must take a mode from their inputs, whatever its expression says.
    Expression const mode = model.mode(name("m"), make_({}, 1) > 1.0);
    bool const isOn = random_.oneIn(2);
    point.set(mode, isOn);
    inputs[TV_DS_INPUT_MODES].push_back(isOn);
    make_.addPredicate(mode);
  }
  for (std::size_t count = random_.below(5); count > 0; --count) {
    Type const type = make_.type();
    make_.addAtom(model.intermediate(name("w"), make_(type, 2)), type);
  }
}

Expression RandomSystem::massTerm(Type const& type) {
  // When the shapes differ, one element of the slope serves as a scalar factor. Neither the slope
  // nor `flow` becomes an atom, so coefficients stay free of slopes and the residual stays linear
  // in them.
  auto const& [x, stateType] = random_.pick(states_);
  Expression const slope =
      stateType == type ? dot(x) : element(dot(x), random_.below(element_count(stateType)));
  Expression const term = make_(type, static_cast<int>(random_.below(3))) * slope;
  return random_.oneIn(3) ? model.intermediate(name("flow"), term + make_(type, 1)) : term;
}

void RandomSystem::declareEquations() {
  auto const residual = [&](Type const& type) {
    Expression e = make_(type, static_cast<int>(1 + random_.below(3)));
    // Two rounds give t2 - (t1 - e), so the signs alternate; with no round the equation has no
    // slopes.
    for (std::size_t terms = random_.below(3); terms > 0; --terms) e = massTerm(type) - e;
    return at(model.origin(name("part"), "random.zt", 1), e);
  };
  for (auto const& state : states_) model.equation(residual(state.second));
  if (random_.oneIn(2)) model.initialEquation(residual(make_.type()));
  if (random_.oneIn(2)) model.constraint(make_(make_.type(), 2));
  for (ObservableFlag const flag : {ObservableFlag::output, ObservableFlag::selected}) {
    if (random_.oneIn(2)) model.observable(name("y"), {flag, make_(make_.type(), 2)});
  }
  // The offset of this one must be constant.
  model.observable(name("y"), {ObservableFlag::decomposed, 2.0 * random_.pick(states_).first + 1.0});
}

}  // namespace test
