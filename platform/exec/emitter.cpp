#include "exec/emitter.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_map>

#include <xbyak/xbyak.h>

#include "exec/register_allocator.hpp"
#include "exec/routines.hpp"
#include "exec/runtime.hpp"

namespace exec::core {
namespace {

using namespace Xbyak::util;
using Xbyak::Label;
using Xbyak::Reg64;
using Xbyak::Xmm;

constexpr std::array calleeSaved{rbx, rbp, r14, r15, r13, r12};
/// The parameters of `Executable::Code`. They are kept on the stack, the first on top.
constexpr std::array parameters{rdi, rsi, rdx, rcx, r8};
enum class Parameter { arguments, results, scratch, spills, frame };
static_assert((calleeSaved.size() + parameters.size()) % 2 == 1, "A call needs a stack aligned to 16 bytes.");

constexpr Xmm temporary(RegisterAllocator::registerCount);

Xbyak::Address parameter(Parameter which) { return qword[rsp + sizeof(void*) * static_cast<int>(which)]; }

/// Plain memory to assemble in; the code runs elsewhere.
struct HeapAllocator : Xbyak::Allocator {
  std::uint8_t* alloc(std::size_t size) override { return new std::uint8_t[size]; }
  void free(std::uint8_t* memory) override { delete[] memory; }
  bool useProtect() const override { return false; }
};

/// Gives the addresses of operands, from registers that point into the arrays used last.
///
/// Code without loops runs as fast as it can be fetched. So a register moves along its array with the
/// accesses, which keeps their displacements within one byte.
class Addressing {
 public:
  Addressing(Xbyak::CodeGenerator& code, Program const& program)
      : code_(code), resources_(*program.resources) {
    // The registers without a prefix byte come first, but calls would overwrite them.
    if (std::ranges::none_of(program.steps, [](Step const& step) {
          return step.opcode == Opcode::call || step.opcode == Opcode::lookUp ||
                 step.opcode == Opcode::routine;
        })) {
      for (Reg64 const& reg : {rsi, rdi, rdx, rcx}) bases_.push_back({reg});
    }
    for (Reg64 const& reg : calleeSaved) bases_.push_back({reg});
  }

  /// It may emit code, which changes neither `rax` nor the flags.
  Xbyak::RegExp operator()(Operand operand) {
    auto const offset = static_cast<std::ptrdiff_t>(operand.byteOffset());
    Base& base = baseOf(operand);
    std::ptrdiff_t const displacement = offset - base.offset;
    bool const isShort = displacement >= INT8_MIN && displacement <= INT8_MAX;
    if (!isShort && std::abs(offset - base.lastOffset) <= lead) {
      code_.lea(base.reg, ptr[base.reg + (displacement + lead)]);
      base.offset = offset + lead;
    }
    base.lastOffset = offset;
    base.lastUse = ++clock_;
    return base.reg + (offset - base.offset);
  }

  /// For a place that jumps lead to.
  void forget() {
    for (Base& base : bases_) base = {base.reg};
  }

 private:
  /// How far a register is put ahead of an access; the rest of the reach is for looking back.
  static constexpr std::ptrdiff_t lead = 96;

  struct Base {
    Reg64 reg;
    Operand array;
    std::ptrdiff_t offset = 0;  ///< Of the byte that `reg` points to.
    std::ptrdiff_t lastOffset = 0;
    std::size_t lastUse = 0;
  };

  Base& baseOf(Operand operand) {
    Operand const array(operand.area, operand.area == Area::scratch ? 0 : operand.number);
    for (Base& base : bases_) {
      if (base.array == array) return base;
    }
    Base& base = *std::ranges::min_element(bases_, {}, &Base::lastUse);
    base = {base.reg, array};
    loadStart(base.reg, array);
    return base;
  }

  void loadStart(Reg64 const& reg, Operand array) {
    auto const follow = [&](std::size_t i) { code_.mov(reg, qword[reg + i * sizeof(void*)]); };
    switch (array.area) {
      case Area::value: return code_.mov(reg, parameter(Parameter::spills));
      case Area::scratch: return code_.mov(reg, parameter(Parameter::scratch));
      case Area::literal: return code_.mov(reg, reinterpret_cast<std::uintptr_t>(resources_.literals.data()));
      default: break;
    }
    code_.mov(reg, parameter(array.area == Area::result ? Parameter::results : Parameter::arguments));
    if (array.area == Area::table) follow(resources_.tableArgument);
    follow(array.number);
  }

  Xbyak::CodeGenerator& code_;
  Resources const& resources_;
  std::vector<Base> bases_;
  std::size_t clock_ = 0;
};

class Emitter : Xbyak::CodeGenerator {
 public:
  Emitter(Program const& program, HeapAllocator& memory)
      : CodeGenerator(Xbyak::DEFAULT_MAX_CODE_SIZE + usualStepBytes * program.steps.size(), Xbyak::AutoGrow,
                      &memory),
        program_(program),
        registers_(program),
        address_(*this, program),
        functions_(program.functions.size()) {
    setDefaultJmpNEAR(true);
  }

  MachineCode translate() {
    for (Reg64 const& reg : calleeSaved) push(reg);
    std::for_each(parameters.rbegin(), parameters.rend(), [&](Reg64 const& reg) { push(reg); });
    for (std::size_t position = 0; position < program_.steps.size(); ++position) {
      Step const& step = program_.steps[position];
      registers_.beginStep(position);
      if (gives_value(step.opcode)) {
        registers_.finishStep(compute(step).getIdx());
      } else {
        act(step);
        registers_.finishStep(std::nullopt);
      }
    }
    L(exit_);
    add(rsp, parameters.size() * sizeof(void*));
    std::for_each(calleeSaved.rbegin(), calleeSaved.rend(), [&](Reg64 const& reg) { pop(reg); });
    ret();

    // Calls go through this table, which is shorter than an address in each of them.
    align(sizeof(void*));
    for (std::size_t i = 0; i < functions_.size(); ++i) defineAddress(functions_[i], program_.functions[i]);
    defineAddress(runRoutine_, run_routine);
    defineLookUpTargets();
    ready();
    return {{getCode(), getCurr()}, registers_.slotCount() * sizeof(double)};
  }

 private:
  static constexpr std::size_t usualStepBytes = 8;

  template <class F>
  void defineAddress(Label& label, F* function) {
    L(label);
    dq(reinterpret_cast<std::uintptr_t>(function));
  }

  auto spiller() {
    return [this](RegisterAllocator::Spill spill) { movsd(qword[address_(spill.to)], Xmm(spill.from)); };
  }
  Xbyak::RegExp memory(Operand operand) { return address_(registers_.memoryOf(operand)); }

  /// Calls `use` with the register or the memory in which `operand` is.
  template <class F>
  void with(Operand operand, F use) {
    std::optional<int> const reg = registers_.registerOf(operand);
    reg ? use(Xmm(*reg)) : use(qword[memory(operand)]);
  }

  void move(Xmm const& to, Operand from) {
    std::optional<int> const reg = registers_.registerOf(from);
    if (!reg) return movsd(to, qword[memory(from)]);
    if (*reg != to.getIdx()) movaps(to, Xmm(*reg));
  }

  /// A register that holds `operand` and may be overwritten.
  Xmm copyOf(Operand operand) {
    Xmm const reg(registers_.isExpendable(operand) ? *registers_.registerOf(operand)
                                                   : registers_.acquire(spiller()));
    move(reg, operand);
    return reg;
  }

  Xmm compute(Step const& step) {
    if (step.opcode == Opcode::call) return callFunction(step);
    if (step.opcode == Opcode::lookUp) return lookUp(program_.lookups[step.detail], step.a);
    if (step.opcode == Opcode::load) return load(step.a);

    Operand a = step.a;
    Operand b = step.b;
    // The first operand is overwritten, and the second may stay in memory unless the operation is bitwise.
    bool const isBetterFirst =
        registers_.isExpendable(b) ||
        (is_bitwise(step.opcode) ? !registers_.registerOf(b) : !registers_.registerOf(a));
    if (is_commutative(step.opcode) && !registers_.isExpendable(a) && isBetterFirst) std::swap(a, b);
    Xmm const result = copyOf(a);
    if (step.opcode == Opcode::sqrt) {
      sqrtsd(result, result);
    } else if (is_bitwise(step.opcode) && !registers_.registerOf(b)) {
      move(temporary, b);  // These instructions would read 16 aligned bytes.
      combine(step.opcode, result, temporary);
    } else {
      with(b, [&](Xbyak::Operand const& second) { combine(step.opcode, result, second); });
    }
    return result;
  }

  void combine(Opcode opcode, Xmm const& a, Xbyak::Operand const& b) {
    switch (opcode) {
      case Opcode::add: return addsd(a, b);
      case Opcode::subtract: return subsd(a, b);
      case Opcode::multiply: return mulsd(a, b);
      case Opcode::divide: return divsd(a, b);
      case Opcode::less: return cmpltsd(a, b);
      case Opcode::lessEqual: return cmplesd(a, b);
      case Opcode::equal: return cmpeqsd(a, b);
      case Opcode::notEqual: return cmpneqsd(a, b);
      case Opcode::bitAnd: return andps(a, b);
      case Opcode::bitOr: return orps(a, b);
      case Opcode::bitXor: return xorps(a, b);
      case Opcode::bitAndNot: return andnps(a, b);
      default: qbf::throw_invalid_visit();
    }
  }

  Xmm callFunction(Step const& step) {
    registers_.saveAll(spiller());
    bool const isInTheWay = registers_.registerOf(step.b) == xmm0.getIdx();
    if (isInTheWay) movaps(temporary, xmm0);
    move(xmm0, step.a);
    if (isInTheWay) {
      movaps(xmm1, temporary);
    } else if (step.b.area != Area::none) {
      move(xmm1, step.b);
    }
    registers_.vacateAll();
    call(qword[rip + functions_[step.detail]]);
    return xmm0;
  }

  /// Calls the kernel with the query in xmm0, and the grid, the values and their size in rdi, rsi and rdx.
  Xmm lookUp(TableLookup const& table, Operand query) {
    registers_.saveAll(spiller());
    move(xmm0, query);
    registers_.vacateAll();
    addressInto(rdi, table.grid);
    addressInto(rsi, table.values);
    mov(edx, table.size);
    call(qword[rip + lookUpTargets_[table.slope ? 1 : 0]]);
    return xmm0;
  }

  /// A constant lies where it is for as long as the code lives; other arrays move from call to call.
  void addressInto(Reg64 const& reg, Operand array) {
    if (array.area != Area::constant) return lea(reg, ptr[address_(array)]);
    auto const start = reinterpret_cast<std::uintptr_t>(program_.resources->constants[array.number].data());
    mov(reg, start + array.byteOffset());
  }

  void defineLookUpTargets() {
    if (program_.lookups.empty()) return;
    defineAddress(lookUpTargets_[0], table_value);
    defineAddress(lookUpTargets_[1], table_slope);
  }

  Xmm load(Operand from) {
    Xmm const result(registers_.acquire(spiller()));
    Xbyak::RegExp const at = address_(from);
    if (from.storage == Storage::int32) {
      movsxd(rax, dword[at]);
    } else if (from.storage == Storage::uint32) {
      mov(eax, dword[at]);
    } else if (from.storage == Storage::uint64) {
      mov(rax, qword[at]);
    } else {
      xor_(eax, eax);
      cmp(from.storage == Storage::flag ? dword[at] : byte[at], 0);
      setne(al);
    }
    xorps(result, result);  // The conversion would wait for the old content.
    cvtsi2sd(result, rax);
    return result;
  }

  void act(Step const& step) {
    switch (step.opcode) {
      case Opcode::store: return store(step.a, step.b);
      case Opcode::routine: return runRoutine(step.detail);
      case Opcode::when: return beginWhen(step.a);
      case Opcode::once: return enterOnce(step, blockEnds_.emplace_back());
      case Opcode::again: enterOnce(step, blockEnds_.emplace_back()); return endBlock({});
      case Opcode::end: return endBlock(step.a);
      default: qbf::throw_invalid_visit();
    }
  }

  void moveBitsToRax(Operand from) {
    std::optional<int> const reg = registers_.registerOf(from);
    reg ? movq(rax, Xmm(*reg)) : mov(rax, qword[memory(from)]);
  }

  void store(Operand from, Operand to) {
    if (to.storage != Storage::real) {
      with(from, [&](Xbyak::Operand const& value) { cvttsd2si(rax, value); });
    } else if (std::optional<int> const reg = registers_.registerOf(from)) {
      return movsd(qword[address_(to)], Xmm(*reg));
    } else {
      moveBitsToRax(from);
    }
    mov(ptr[address_(to)], rax.changeBit(CHAR_BIT * size_of(to.storage)));
  }

  void flushRegisters() {
    registers_.saveAll(spiller());
    registers_.vacateAll();
  }

  void runRoutine(std::uint32_t number) {
    flushRegisters();
    mov(rdi, parameter(Parameter::frame));
    mov(esi, number);
    call(qword[rip + runRoutine_]);
    test(al, al);
    jz(exit_);
  }

  // Wherever paths part or meet, all values are in their slots.
  void beginWhen(Operand condition) {
    moveBitsToRax(condition);
    flushRegisters();
    test(rax, rax);
    jz(blockEnds_.emplace_back());
  }

  /// The word that marks the block as run holds the address to go on from.
  void enterOnce(Step const& step, Label const& after) {
    flushRegisters();
    Xbyak::Address const word = qword[address_(step.a)];
    cmp(word, 0);
    jne(after);
    lea(rax, ptr[rip + after]);
    mov(word, rax);
    step.opcode == Opcode::once ? L(onceBlocks_[step.id]) : jmp(onceBlocks_.at(step.id));
    address_.forget();
  }

  void endBlock(Operand onceWord) {
    flushRegisters();
    if (onceWord.area != Area::none) jmp(qword[address_(onceWord)]);
    L(blockEnds_.back());
    blockEnds_.pop_back();
    address_.forget();
  }

  Program const& program_;
  RegisterAllocator registers_;
  Addressing address_;
  std::vector<Label> functions_;
  Label runRoutine_;
  std::array<Label, 2> lookUpTargets_;
  Label exit_;
  std::deque<Label> blockEnds_;
  std::unordered_map<std::uint32_t, Label> onceBlocks_;
};

}  // namespace

MachineCode emit(Program const& program) {
  if (program.steps.empty()) return {};
  HeapAllocator memory;
  return Emitter(program, memory).translate();
}

}  // namespace exec::core
