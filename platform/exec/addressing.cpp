#include "exec/addressing.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "exec/reach.hpp"
#include "qbf/exception.hpp"

namespace exec::core {
namespace {

using namespace Xbyak::util;
using Xbyak::Reg64;

/// The registers of a leaf's arrays, in the order in which it fills them. Its scratch space and its spill
/// slots keep the registers of their parameters.
constexpr std::array leafRegisters{r8, r9, r10, r11, rdi, rsi};

constexpr bool is_kept(Reg64 const& reg) {
  return std::ranges::any_of(calleeSaved, [&](Reg64 const& kept) { return kept.getIdx() == reg.getIdx(); });
}
// A leaf saves nothing, and a caller may keep its own state in what callees keep, as a loop of calls does.
static_assert(std::ranges::none_of(leafRegisters, is_kept) &&
                  std::ranges::none_of(parameterRegisters, is_kept),
              "A leaf leaves the registers that callees keep alone.");

bool is_parameter_area(Area area) { return area == Area::scratch || area == Area::value; }

/// The most steps of a leaf. In a longer program a prologue counts for little, and the registers of the
/// arrays that it uses most had better be those without a prefix byte, which a leaf gives its parameters.
constexpr std::size_t mostLeafSteps = 256;

/// The arrays of a program that can be a leaf, other than its scratch space and its spill slots.
std::optional<std::vector<Operand>> leaf_arrays(Program const& program) {
  if (program.steps.size() > mostLeafSteps) return std::nullopt;
  std::vector<Operand> arrays;
  auto const note = [&](Operand operand) {
    if (operand.area == Area::none || is_parameter_area(operand.area)) return;
    if (std::ranges::find(arrays, array_of(operand)) == arrays.end()) arrays.push_back(array_of(operand));
  };
  for (Step const& step : program.steps) {
    if (!gives_value(step.opcode) && step.opcode != Opcode::store) return std::nullopt;
    if (step.opcode == Opcode::call || step.opcode == Opcode::lookUp) return std::nullopt;
    note(step.a);
    note(step.b);
  }
  for (Copy const& copy : program.resources->copies) {
    if (copy.bytes > inlineCopyBytes) return std::nullopt;
    note(copy.from);
    note(copy.to);
  }
  if (arrays.size() > leafRegisters.size()) return std::nullopt;
  return arrays;
}

}  // namespace

Operand array_of(Operand operand) {
  return {operand.area, operand.area == Area::scratch || operand.area == Area::value ? 0 : operand.number};
}

Addressing::Addressing(Xbyak::CodeGenerator& code, Program const& program)
    : code_(code), resources_(*program.resources) {
  if (auto const arrays = leaf_arrays(program)) {
    isLeaf_ = true;
    bases_.push_back({parameterRegisters[static_cast<int>(Parameter::scratch)], {Area::scratch, 0}});
    bases_.push_back({parameterRegisters[static_cast<int>(Parameter::spills)], {Area::value, 0}});
    for (std::size_t i = 0; i < arrays->size(); ++i) bases_.push_back({leafRegisters[i], (*arrays)[i]});
    return;
  }
  // The registers without a prefix byte come first, but calls would overwrite them.
  bool const calls = std::ranges::any_of(program.steps, [](Step const& step) {
    return step.opcode == Opcode::call || step.opcode == Opcode::lookUp || step.opcode == Opcode::routine;
  });
  // The copies after the last step call `memcpy`, and forget the registers then.
  if (!calls) {
    for (Reg64 const& reg : {rsi, rdi, rdx, rcx}) bases_.push_back({reg});
  }
  for (Reg64 const& reg : calleeSaved) bases_.push_back({reg});
}

void Addressing::enter() {
  if (!isLeaf_) {
    for (Reg64 const& reg : calleeSaved) code_.push(reg);
    std::for_each(parameterRegisters.rbegin(), parameterRegisters.rend(),
                  [&](Reg64 const& reg) { code_.push(reg); });
    return;
  }
  // The arguments move aside, since their register takes an array too.
  code_.mov(rax, parameterRegisters[static_cast<int>(Parameter::arguments)]);
  for (Base const& base : bases_) {
    if (!is_parameter_area(base.array.area)) loadStart(base.reg, base.array, rax, rsi);
  }
}

void Addressing::leave() {
  if (!isLeaf_) {
    code_.add(rsp, parameterRegisters.size() * sizeof(void*));
    std::for_each(calleeSaved.rbegin(), calleeSaved.rend(), [&](Reg64 const& reg) { code_.pop(reg); });
  }
  code_.ret();
}

Xbyak::RegExp Addressing::operator()(Operand operand) {
  auto const offset = static_cast<std::ptrdiff_t>(operand.byteOffset());
  Base& base = baseOf(operand);
  std::ptrdiff_t const displacement = offset - base.offset;
  bool const isShort = displacement >= INT8_MIN && displacement <= INT8_MAX;
  // Near the end of the reach the register stays, and the access takes the whole displacement, if it can.
  std::optional<std::int32_t> const ahead = as_displacement(displacement + lead);
  if (!isShort && std::abs(offset - base.lastOffset) <= lead && ahead) {
    code_.lea(base.reg, ptr[base.reg + *ahead]);
    base.offset = offset + lead;
  }
  base.lastOffset = offset;
  base.lastUse = ++clock_;
  return base.reg + checked_displacement(offset - base.offset, "bytes to reach into an array");
}

void Addressing::forget() {
  if (isLeaf_) qbf::throw_invalid_visit();
  for (Base& base : bases_) base = {base.reg};
}

Addressing::Base& Addressing::baseOf(Operand operand) {
  Operand const array = array_of(operand);
  for (Base& base : bases_) {
    if (base.array == array) return base;
  }
  if (isLeaf_) qbf::throw_invalid_visit();
  Base& base = *std::ranges::min_element(bases_, {}, &Base::lastUse);
  base = {base.reg, array};
  loadStart(base.reg, array, base.reg, base.reg);
  return base;
}

/// For a framed program, `arguments` and `results` are `reg`, and the parameters are on the stack.
void Addressing::loadStart(Reg64 const& reg, Operand array, Reg64 const& arguments, Reg64 const& results) {
  switch (array.area) {
    case Area::value: return code_.mov(reg, parameter(Parameter::spills));
    case Area::scratch: return code_.mov(reg, parameter(Parameter::scratch));
    case Area::literal: return code_.mov(reg, reinterpret_cast<std::uintptr_t>(resources_.literals.data()));
    case Area::constant:
      return code_.mov(reg, reinterpret_cast<std::uintptr_t>(resources_.constants[array.number].data()));
    default: break;
  }
  bool const isResult = array.area == Area::result;
  Reg64 const& pointers = isResult ? results : arguments;
  if (!isLeaf_) code_.mov(reg, parameter(isResult ? Parameter::results : Parameter::arguments));
  if (array.area == Area::table) {
    code_.mov(reg, qword[pointers + resources_.tableArgument * sizeof(void*)]);
    code_.mov(reg, qword[reg + array.number * sizeof(void*)]);
  } else {
    code_.mov(reg, qword[pointers + array.number * sizeof(void*)]);
  }
}

}  // namespace exec::core
