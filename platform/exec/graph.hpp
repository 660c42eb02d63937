#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "exec/elements.hpp"
#include "exec/program.hpp"
#include "qbf/hash.hpp"

namespace exec::core {

/// A program before its steps are put in order.
///
/// Most nodes are pure: equal ones are made once, and run only if something needs them, at any time before.
/// The others are ordered: routines with an effect, and all that is computed from their results. They run
/// where an `Effect` says, and at most once, however many effects hold them.
class Graph {
 public:
  /// The id of an ordered node, which may be a sequence of others; or `noEffect`.
  using Effect = std::uint32_t;
  static constexpr Effect noEffect = UINT32_MAX;

  struct Node {
    /// The `b` of a `when` is its block, and an `end` is the sequence `members(node)`.
    Step step;
    bool isOrdered = false;
    bool isHeld = false;    ///< By an effect.
    bool isShared = false;  ///< Held more than once.
  };

  Operand literal(double value);
  /// The elements of a scalar or an array.
  Elements constant(lang::core::Constant const& constant);
  /// The value of `operand`, if it is the same in every call.
  std::optional<double> known(Operand operand) const {
    if (operand.area == Area::literal) return literals_[operand.index];
    if (operand.area == Area::constant) return constants_[operand.number].element(operand.index);
    return std::nullopt;
  }

  /// The value of a step from `Opcode::add` to `Opcode::bitAndNot`, on operands of any storage.
  Operand compute(Opcode opcode, Operand a, Operand b = {});
  Operand call(ScalarFunction function, Operand a, Operand b = {});
  /// The value of `table` at `query`. Equal lookups are made once, as other pure values are.
  Operand lookUp(TableLookup const& table, Operand query);
  /// The step that computes `operand`, if it is a value and that step has this opcode; else null.
  /// It is valid until the graph grows.
  Step const* stepOf(Operand operand, Opcode opcode) const {
    bool const matches = operand.area == Area::value && nodes_[operand.number].step.opcode == opcode;
    return matches ? &nodes_[operand.number].step : nullptr;
  }

  /// The first of `elements`, once they lie one after the other in this storage.
  Operand inMemory(Elements const& elements, Storage storage);
  /// The first byte of what a pure routine leaves in `resultBytes` bytes, which are aligned for any storage.
  Operand run(Routine::Function function, std::vector<Operand> arguments, std::size_t resultBytes);
  /// The same for a routine with an effect, which happens where `condition` is not zero. If `function` runs
  /// the machine code of `callee`, the program may call that directly. `instance` is `Routine::instance`.
  Operand runWhen(Operand condition, Routine::Function function, std::vector<Operand> arguments,
                  std::size_t resultBytes, Executable const* callee = nullptr,
                  std::shared_ptr<void const> instance = {});

  /// Lets `effect` happen next: always, or where `condition` is not zero.
  void perform(Effect effect) {
    if (effect != noEffect && (pending_.empty() || pending_.back() != effect)) pending_.push_back(effect);
  }
  void performWhen(Operand condition, Effect effect);
  /// All that was performed, and every ordered node that was made, since the last call; in that order.
  Effect takeEffect() { return pending_.empty() ? noEffect : joinPending(); }

  /// Sets `bytes` bytes of scratch space aside, for the node `producer` to fill.
  Operand reserve(std::size_t bytes, Storage storage, std::size_t producer = 0);

  std::vector<Node> const& nodes() const { return nodes_; }
  std::span<std::uint32_t const> members(Node const& sequence) const {
    return {members_.data() + sequence.step.detail + 1, members_[sequence.step.detail]};
  }
  std::vector<double> const& literals() const { return literals_; }
  std::vector<lang::core::Constant> const& constants() const { return constants_; }
  std::vector<ScalarFunction> const& functions() const { return functions_; }
  std::vector<TableLookup> const& lookups() const { return lookups_; }
  std::vector<Routine>& routines() { return routines_; }
  std::vector<Routine> const& routines() const { return routines_; }
  std::size_t scratchBytes() const { return scratchBytes_; }

  /// `operand` as a literal, a value or a double in memory.
  Operand asReal(Operand operand);

 private:
  bool isOrdered(Operand operand) const { return operand.isComputed() && nodes_[operand.number].isOrdered; }
  std::uint32_t append(Step step, bool isOrdered);
  Operand value(Step const& step);
  std::uint32_t findOrAppend(Step const& step);
  Operand gather(Elements const& elements, Storage storage);
  Operand appendRoutine(Routine routine, std::size_t resultBytes, bool hasEffect);
  std::uint32_t sequence(std::span<std::uint32_t const> members, bool isOrdered);
  void hold(Effect effect);
  Effect joinPending();

  std::vector<Node> nodes_;
  /// Of each node, the first pure value whose latest operand it is; the other pure values are hashed.
  std::vector<std::uint32_t> firstUsers_;
  qbf::HashIndex otherValues_;
  std::vector<std::uint32_t> members_;  ///< Of each sequence their number, then their ids.
  std::vector<Effect> pending_;

  std::vector<double> literals_;
  qbf::HashIndex literalIndex_;
  std::vector<lang::core::Constant> constants_;
  std::vector<ScalarFunction> functions_;
  std::vector<TableLookup> lookups_;
  qbf::HashIndex lookupIndex_;
  std::vector<Routine> routines_;
  std::size_t scratchBytes_ = 0;
};

}  // namespace exec::core
