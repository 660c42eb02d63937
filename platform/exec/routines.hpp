#pragma once

#include <span>
#include <vector>

#include "exec/graph.hpp"

// The operations that work on whole arrays in memory, and so are left to C++.
namespace exec::core {

/// As `lang::core::invert`.
Elements invert(Graph& graph, Elements const& matrix, std::size_t rows, std::size_t columns);

/// One dimension of a table lookup. A single query is spread over those of the other dimension.
struct LookupQueries {
  Elements grid;
  Elements queries;
  bool slope;
};

/// The `count` results of `lang::core::lookup`, over one axis or two. A table of one axis whose grid and
/// values lie in memory as they are gets a step for each result, and the others a routine.
Elements look_up(Graph& graph, std::span<LookupQueries const> axes, Elements const& values,
                 std::size_t count);

/// What the steps of `Opcode::lookUp` call: `lang::core::lookup` of a table of one axis, or its slope.
double table_value(double query, double const* grid, double const* values, std::size_t size) noexcept;
double table_slope(double query, double const* grid, double const* values, std::size_t size) noexcept;

/// The elements of `array` at `positions`, which count from 0 and must be in range.
Elements pick(Graph& graph, Elements const& array, Elements const& positions);

/// Calls `function`, as an effect. `arguments` and the result hold the elements of every scalar and array of
/// their types, those within tuples in the order of the members.
std::vector<Elements> call_external(Graph& graph, lang::core::ExternalFunctionInstance const& function,
                                    lang::core::Types const& argumentTypes,
                                    std::span<Elements const> arguments);

/// Calls `function`, which returns a scalar or an array, as an effect. Its arguments are these addresses;
/// if `instance` is set, the last is an error sink that it passes on as `Routine::instance` says.
Elements call_with_addresses(Graph& graph, lang::core::ExternalFunctionInstance const& function,
                             std::vector<Operand> addresses, std::shared_ptr<void const> instance = {});

}  // namespace exec::core
