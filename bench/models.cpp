/*
 * Builds the benchmark's systems from symbolic equations, and computes the same numbers in
 * hand-written loops. A builder declares states and parameters, adds each equation as the
 * derivative's term less its right-hand side, and hands over the finished system; a bundle pairs a
 * parent with the one subsystem that its instances share. The loops read states and parameters by
 * position, so a change to the order of declaration or to an equation must be made in the matching
 * loop as well.
 */
#include "models.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mf/system_builder.hpp"

namespace bench {
namespace {

using namespace mf::core;
using lang::core::make_matrix;

std::string numbered(std::string const& stem, std::size_t i) { return stem + std::to_string(i); }

std::vector<Expression> parameters(SystemBuilder& model, char const* stem, std::size_t n) {
  std::vector<Expression> values;
  for (std::size_t i = 0; i < n; ++i) values.push_back(model.parameter(numbered(stem, i)));
  return values;
}

/// The equations of points `x` on cubic springs of stiffnesses `k`, the first of which is pulled by `u`.
/// The names of its intermediates begin with `prefix`.
void add_pulled_chain(SystemBuilder& model, std::string const& prefix, Expression const& u,
                      std::vector<Expression> const& x, std::vector<Expression> const& k) {
  std::vector<Expression> forces;
  for (std::size_t i = 0; i < x.size(); ++i) {
    Expression const d = model.intermediate(numbered(prefix + "d", i), x[i] - (i == 0 ? u : x[i - 1]));
    forces.push_back(model.intermediate(numbered(prefix + "f", i), k[i] * d + 0.3 * d * d * d));
  }
  // A second loop, because point i needs the force of spring i, which draws it back, and of spring
  // i + 1, which draws it on. The last point has no spring after it: with two points the
  // right-hand sides are f1 - f0 and -f1.
  for (std::size_t i = 0; i < x.size(); ++i)
    model.equation(dot(x[i]) - ((i + 1 < x.size() ? forces[i + 1] : 0.0) - forces[i]));
}

/// The equation of a state of the parent that follows the first point of an instance.
void add_follower(SystemBuilder& model, Expression const& w, Expression const& x0) {
  model.equation(dot(w) - (x0 - w));
}

/// A stiffening spring, tabulated a little short of the stretches of the benchmark's point, so that some
/// queries fall beyond the grid.
constexpr std::size_t tablePoints = 17;
// Runs from -0.36 to 0.36, as -0.36 + 0.045 * 16 = 0.36. It must stay above the definition of
// forces, whose initializer reads it, since these objects are initialized in the order of their
// definitions.
std::vector<double> const forceGrid = [] {
  std::vector<double> grid(tablePoints);
  for (std::size_t j = 0; j < tablePoints; ++j) grid[j] = -0.36 + 0.045 * static_cast<double>(j);
  return grid;
}();
std::vector<double> const forces = [] {
  std::vector<double> values(tablePoints);
  for (std::size_t j = 0; j < tablePoints; ++j) {
    double const stretch = forceGrid[j];
    values[j] = stretch + 8 * stretch * stretch * stretch;
  }
  return values;
}();

// Bisects until first and last are neighbours, which takes four halvings of the sixteen intervals.
// The end points are not compared, so a query beyond the grid lands in the outermost interval and
// follows its line: 0.4 ends with first = 15 and gives about 0.883, where the cubic itself would
// give 0.912.
double tabulated_force(double stretch) {
  std::size_t first = 0;
  for (std::size_t last = tablePoints - 1; last - first > 1;) {
    std::size_t const middle = (first + last) / 2;
    (stretch < forceGrid[middle] ? last : first) = middle;
  }
  double const slope = (forces[first + 1] - forces[first]) / (forceGrid[first + 1] - forceGrid[first]);
  return forces[first] + slope * (stretch - forceGrid[first]);
}

}  // namespace

System ladder(std::size_t n) {
  SystemBuilder model;
  Expression const u = model.input("u");
  std::vector<Expression> v;
  std::vector<Expression> R;
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back(model.variable(numbered("v", i)));
    R.push_back(model.parameter(numbered("R", i)));
  }
  for (std::size_t i = 0; i < n; ++i) {
    Expression current = ((i == 0 ? u : v[i - 1]) - v[i]) / R[i];
    if (i + 1 < n) current = current - (v[i] - v[i + 1]) / R[i + 1];
    // The factor 1e-6 stays with the derivative, so the right-hand side is the bare current that
    // ladder_f computes.
    model.equation(1e-6 * dot(v[i]) - (current - 1e-9 * (exp(20 * v[i]) - 1)));
  }
  return model.system();
}

// The instances share the parent's n resistances, and the first of these also joins each w to its
// v0, so n must be at least 1.
SystemBundle ladder_bundle(std::size_t count, std::size_t n) {
  SystemBuilder model;
  SubsystemInstance instance{"Ladder"};
  for (std::size_t i = 0; i < n; ++i)
    instance.initList.push_back({numbered("R", i), model.parameter(numbered("R", i))});
  for (std::size_t k = 0; k < count; ++k) {
    auto const part = model.instance(SubsystemId(numbered("ladder", k).c_str()), instance);
    Expression const w = model.variable(numbered("w", k));
    model.equation(1e-6 * dot(w) - (part["v0"] - w) / instance.initList.front().value);
  }
  return {model.system(), {{"Ladder", ladder(n)}}};
}

// Each of the n - 1 springs serves the equations on both its sides, with opposite signs, so the
// right-hand sides add up to zero. For the last point f stays 0, and no stiffness is declared.
System chain(std::size_t n) {
  SystemBuilder model;
  std::vector<Expression> x;
  for (std::size_t i = 0; i < n; ++i) x.push_back(model.variable(numbered("x", i)));
  Expression before = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    Expression f = 0.0;
    if (i + 1 < n) {
      Expression const d = model.intermediate(numbered("d", i), x[i + 1] - x[i]);
      f = model.intermediate(numbered("f", i), model.parameter(numbered("k", i)) * d + 0.3 * d * d * d);
    }
    model.equation(dot(x[i]) - (f - before));
    before = f;
  }
  return model.system();
}

System lookup_chain(std::size_t n) {
  SystemBuilder model;
  Expression const grid = model.constant("grid", make_matrix(tablePoints, 1, forceGrid));
  Expression const table = model.constant("forces", make_matrix(tablePoints, 1, forces));
  std::vector<Expression> x;
  for (std::size_t i = 0; i < n; ++i) x.push_back(model.variable(numbered("x", i)));
  Expression before = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    Expression f = 0.0;
    if (i + 1 < n)
      f = model.intermediate(numbered("f", i), Call(Function::lookup1d(), {grid, table, x[i + 1] - x[i]}));
    model.equation(dot(x[i]) - (f - before));
    before = f;
  }
  return model.system();
}

// The current out of node i is carried over as the current into node i + 1, so each resistor is
// divided by once. Node 0 is read before the loop, so n must be at least 1.
void ladder_f(Arguments const& arguments, double* f) {
  auto const [n, v, R, u] = arguments;
  double in = (u - v[0]) / R[0];
  for (std::size_t i = 0; i < n; ++i) {
    double const out = i + 1 < n ? (v[i] - v[i + 1]) / R[i + 1] : 0;
    f[i] = in - out - 1e-9 * (std::exp(20 * v[i]) - 1);
    in = out;
  }
}

// Column i holds the rows i - 1, i and i + 1 as far as they exist, which makes 3n - 2 entries: 2,
// 3 and 2 for n = 3. The 2e-8 is 20 * 1e-9, from the derivative of the exponential term in
// ladder_f.
void ladder_dxf(Arguments const& arguments, double* entries) {
  auto const [n, v, R, u] = arguments;
  double left = 1 / R[0];
  for (std::size_t i = 0; i < n; ++i) {
    double const right = i + 1 < n ? 1 / R[i + 1] : 0;
    if (i > 0) *entries++ = left;
    *entries++ = -left - right - 2e-8 * std::exp(20 * v[i]);
    if (i + 1 < n) *entries++ = right;
    left = right;
  }
}

// For x = (0.1, 0.3) and k[0] = 100 the stretch is 0.2 and the force 20.0024, so f is (20.0024,
// -20.0024). With n = 0 the index n - 1 would wrap around.
void chain_f(Arguments const& arguments, double* f) {
  auto const [n, x, k, u] = arguments;
  double before = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double const d = x[i + 1] - x[i];
    double const force = k[i] * d + 0.3 * d * d * d;
    f[i] = force - before;
    before = force;
  }
  f[n - 1] = -before;
}

void lookup_chain_f(Arguments const& arguments, double* f) {
  auto const [n, x, k, u] = arguments;
  double before = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double const force = tabulated_force(x[i + 1] - x[i]);
    f[i] = force - before;
    before = force;
  }
  f[n - 1] = -before;
}

}  // namespace bench

namespace bench {

namespace {

/// A chain of `n` points whose first is pulled by an input.
System chain_cell(std::size_t n) {
  SystemBuilder cell;
  std::vector<Expression> x;
  for (std::size_t i = 0; i < n; ++i) x.push_back(cell.variable(numbered("x", i)));
  add_pulled_chain(cell, "", cell.input("u"), x, parameters(cell, "k", n));
  return cell.system();
}

/// A parent of `count` instances of `chain_cell(n)`, which pass on its parameters, and gives their first
/// points to `follow`.
SystemBundle chain_cells(std::size_t count, std::size_t n,
                         std::function<void(SystemBuilder&, std::size_t, Expression const&)> const& follow) {
  SystemBuilder model;
  SubsystemInstance instance{"Cell"};
  for (Expression const& k : parameters(model, "k", n))
    instance.initList.push_back({k.get<lang::core::ValuePath>(), k});
  for (std::size_t c = 0; c < count; ++c)
    follow(model, c, model.instance(SubsystemId(numbered("cell", c).c_str()), instance)["x0"]);
  return {model.system(), {{"Cell", chain_cell(n)}}};
}

}  // namespace

SystemBundle chain_bundle(std::size_t count, std::size_t n) {
  return chain_cells(count, n, [](SystemBuilder& model, std::size_t c, Expression const& x0) {
    add_follower(model, model.variable(numbered("w", c)), x0);
  });
}

// All instances are still made, since chain_cells creates each one before it calls follow; those
// after the first merely add no state to the parent.
SystemBundle coupled_chain_bundle(std::size_t count, std::size_t n) {
  return chain_cells(count, n, [](SystemBuilder& model, std::size_t c, Expression const& x0) {
    if (c == 0) add_follower(model, model.variable("w"), x0);
  });
}

// The followers come before the points, both as variables and as equations, to match a bundle
// whose parent precedes its instances. The benchmark compares the two results element by element
// for exact equality, so another order here would break the match.
System flat_chain_bundle(std::size_t count, std::size_t n) {
  SystemBuilder model;
  std::vector<Expression> const k = parameters(model, "k", n);
  std::vector<Expression> followers;
  for (std::size_t c = 0; c < count; ++c) followers.push_back(model.variable(numbered("w", c)));
  std::vector<std::vector<Expression>> points(count);
  for (std::size_t c = 0; c < count; ++c) {
    for (std::size_t i = 0; i < n; ++i)
      points[c].push_back(model.variable(numbered(numbered("cell", c) + "_x", i)));
  }
  for (std::size_t c = 0; c < count; ++c) add_follower(model, followers[c], points[c].front());
  for (std::size_t c = 0; c < count; ++c)
    add_pulled_chain(model, numbered("cell", c) + "_", model.input(numbered("u", c)), points[c], k);
  return model.system();
}

}  // namespace bench
