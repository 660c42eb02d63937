#include "exec/register_allocator.hpp"

#include <utility>

namespace exec::core {

RegisterAllocator::RegisterAllocator(Program const& program)
    : steps_(program.steps), nextUses_(steps_.size()), values_(program.idCount) {
  auto const nextUse = [&](Operand x) { return x.area == Area::value ? values_[x.number].nextUse : never; };
  // Going backwards leaves each value with its first use.
  for (std::size_t position = steps_.size(); position-- > 0;) {
    Step const& step = steps_[position];
    nextUses_[position] = {nextUse(step.a), nextUse(step.b)};
    if (step.a.area == Area::value) values_[step.a.number].nextUse = position;
    if (step.b.area == Area::value) values_[step.b.number].nextUse = position;
    if (step.opcode == Opcode::again) reusesSlots_ = false;
  }
}

void RegisterAllocator::beginStep(std::size_t position) {
  step_ = &steps_[position];
  if (step_->a.area == Area::value) values_[step_->a.number].nextUse = nextUses_[position].a;
  if (step_->b.area == Area::value) values_[step_->b.number].nextUse = nextUses_[position].b;
}

void RegisterAllocator::finishStep(std::optional<int> result) {
  releaseIfDead(step_->a);
  releaseIfDead(step_->b);
  if (!result || values_[step_->id].nextUse == never) return;
  values_[step_->id].reg = *result;
  holders_[*result] = step_->id;
  occupied_ |= 1U << *result;
}

void RegisterAllocator::vacateAll() {
  while (occupied_ != 0) vacate(std::countr_zero(occupied_));
}

int RegisterAllocator::neededLast() const {
  auto const urgency = [&](int reg) {
    Operand const held(Area::value, holders_[reg]);
    return held == step_->a || held == step_->b ? never : never - values_[holders_[reg]].nextUse;
  };
  int last = 0;
  for (int reg = 1; reg < registerCount; ++reg) {
    if (urgency(reg) < urgency(last)) last = reg;
  }
  return last;
}

std::uint32_t RegisterAllocator::newSlot() {
  if (freeSlots_.empty()) return slotCount_++;
  std::uint32_t const slot = freeSlots_.back();
  freeSlots_.pop_back();
  return slot;
}

void RegisterAllocator::vacate(int reg) {
  values_[holders_[reg]].reg = noRegister;
  occupied_ &= ~(1U << reg);
}

void RegisterAllocator::releaseIfDead(Operand operand) {
  if (operand.area != Area::value || values_[operand.number].nextUse != never) return;
  Value& value = values_[operand.number];
  if (value.reg != noRegister) vacate(value.reg);
  if (value.slot != noSlot && reusesSlots_) freeSlots_.push_back(std::exchange(value.slot, noSlot));
}

}  // namespace exec::core
