#pragma once

#include <memory>
#include <span>
#include <vector>

#include "exec/graph.hpp"
#include "method/types.hpp"
#include "mf/origin.hpp"

namespace corvanta::compiler::core {

/// What an expression has become in a scalar program.
struct Lowered {
  lang::core::Type type;
  exec::core::Elements elements;                        ///< Of a scalar or an array.
  std::shared_ptr<std::vector<Lowered> const> members;  ///< Of a tuple; their effects are part of its own.
  exec::core::Graph::Effect effect = exec::core::Graph::noEffect;  ///< What evaluating it does.
  bool usesArrays = false;  ///< Itself or through its operands, so that its size does not tell its cost.
};

inline Lowered tuple_of(lang::core::Type type, std::vector<Lowered> members) {
  return {.type = std::move(type),
          .members = std::make_shared<std::vector<Lowered> const>(std::move(members))};
}

/// Where a node reports what goes wrong at run time.
struct ErrorSite {
  exec::core::Operand sink;
  mf::core::Notes const& notes;
  mf::core::Origin const* origin;  ///< The nearest one, or null.
};

/// Lowers a node that is computed from its operands alone, or an `Assertion`; `type` is the node's.
/// The node's own effect is left for the caller to take from `graph`.
Lowered lower_node(exec::core::Graph& graph, ErrorSite const& site, Expression const& e,
                   lang::core::Type type, std::span<Lowered> operands);

}  // namespace corvanta::compiler::core
