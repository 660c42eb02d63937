#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "exec/program.hpp"

namespace exec::core {

/// Knows where each value of a program is while its steps are gone through: in a register, in a spill slot,
/// or in both. When the registers run out, the value that is needed last gives way.
class RegisterAllocator {
 public:
  /// The registers from this number on are left to the emitter.
  static constexpr int registerCount = 15;

  /// A value to be written from its register to its slot.
  struct Spill {
    int from;
    Operand to;
  };

  explicit RegisterAllocator(Program const& program);

  /// Moves on to a step. Until `finishStep` its operands stay where they are.
  void beginStep(std::size_t position);
  /// Frees what the step has used for the last time, and gives its value the register `result`, if any.
  void finishStep(std::optional<int> result);

  std::optional<int> registerOf(Operand operand) const {
    if (operand.area != Area::value || values_[operand.number].reg == noRegister) return std::nullopt;
    return values_[operand.number].reg;
  }
  /// Where an operand without a register lies. A slot is an element of `Area::value`.
  Operand memoryOf(Operand operand) const {
    return operand.area == Area::value ? Operand(Area::value, 0) + values_[operand.number].slot : operand;
  }
  /// Whether `operand` is in a register that the step may overwrite.
  bool isExpendable(Operand operand) const {
    return registerOf(operand) && values_[operand.number].nextUse == never;
  }

  /// A register that is free once `spill(Spill)` has been called, if it is.
  template <class F>
  int acquire(F spill) {
    if (occupied_ == allRegisters) {
      int const victim = neededLast();
      save(victim, spill);
      vacate(victim);
    }
    return std::countr_one(occupied_);
  }
  /// Brings every value that a later step uses into its slot. The registers hold them until `vacateAll`.
  template <class F>
  void saveAll(F spill) {
    for (unsigned left = occupied_; left != 0; left &= left - 1) save(std::countr_zero(left), spill);
  }
  void vacateAll();

  std::size_t slotCount() const { return slotCount_; }

 private:
  static constexpr std::uint32_t never = UINT32_MAX;
  static constexpr std::uint32_t noSlot = UINT32_MAX;
  static constexpr int noRegister = -1;
  static constexpr unsigned allRegisters = (1U << registerCount) - 1;

  struct Value {
    std::uint32_t nextUse = never;
    std::uint32_t slot = noSlot;
    int reg = noRegister;
  };
  /// The positions at which the operands of a step are used next.
  struct NextUses {
    std::uint32_t a;
    std::uint32_t b;
  };

  template <class F>
  void save(int reg, F spill) {
    Value& value = values_[holders_[reg]];
    if (value.nextUse == never || value.slot != noSlot) return;
    value.slot = newSlot();
    spill(Spill{reg, memoryOf({Area::value, holders_[reg]})});
  }
  int neededLast() const;
  std::uint32_t newSlot();
  void vacate(int reg);
  void releaseIfDead(Operand operand);

  std::vector<Step> const& steps_;
  Step const* step_ = nullptr;
  std::vector<NextUses> nextUses_;
  std::vector<Value> values_;
  std::array<std::uint32_t, registerCount> holders_{};
  unsigned occupied_ = 0;
  std::vector<std::uint32_t> freeSlots_;
  std::uint32_t slotCount_ = 0;
  /// An `again` runs earlier steps, which expect their slots as they were.
  bool reusesSlots_ = true;
};

}  // namespace exec::core
