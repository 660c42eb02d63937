#pragma once

#include <cstddef>

#include "mf/system.hpp"

// The models of the benchmark, and the loops that a person would write for them.
namespace bench {

/// `n` nodes, each with a capacitor and a diode to ground and a resistor (a parameter) to the one before.
/// The input drives the first.
mf::core::System ladder(std::size_t n);
/// `count` instances of a ladder of `n` nodes, each with a state of the parent coupled to its first node.
mf::core::SystemBundle ladder_bundle(std::size_t count, std::size_t n);
/// `n` points, joined by cubic springs whose stiffnesses are parameters.
mf::core::System chain(std::size_t n);
/// `count` instances of a chain of `n` points whose first is pulled by an input, each followed by a state of
/// the parent; and the same written out as one system, with its values and equations in the bundle's order.
mf::core::SystemBundle chain_bundle(std::size_t count, std::size_t n);
mf::core::System flat_chain_bundle(std::size_t count, std::size_t n);
/// The same instances, with one state of the parent that follows the first point of the first instance.
mf::core::SystemBundle coupled_chain_bundle(std::size_t count, std::size_t n);
/// The same chain, with springs whose force is a table of the stretch, linear between its points.
mf::core::System lookup_chain(std::size_t n);

struct Arguments {
  std::size_t n;
  double const* states;
  double const* parameters;
  double input;
};
using Twin = void (*)(Arguments const&, double* result);

void ladder_f(Arguments const& arguments, double* f);
/// The entries of the tridiagonal Jacobian, column by column.
void ladder_dxf(Arguments const& arguments, double* entries);
void chain_f(Arguments const& arguments, double* f);
void lookup_chain_f(Arguments const& arguments, double* f);

}  // namespace bench
