#include "exec/emitter.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>

#include <xbyak/xbyak.h>

#include "exec/addressing.hpp"
#include "exec/reach.hpp"
#include "exec/register_allocator.hpp"
#include "exec/routines.hpp"
#include "exec/runtime.hpp"

namespace exec::core {
namespace {

using namespace Xbyak::util;
using Xbyak::Label;
using Xbyak::Reg64;
using Xbyak::Xmm;

static_assert((calleeSaved.size() + parameterRegisters.size()) % 2 == 1,
              "A call needs a stack aligned to 16 bytes.");

constexpr Xmm temporary(RegisterAllocator::registerCount);

/// A loop of calls addresses the array of the callee's arguments from the first and counts its turns in the
/// second. Callees keep both, so the loop's body is the same on every turn.
constexpr Reg64 loopArray = calleeSaved[0];
constexpr Reg64 loopCounter = calleeSaved[1];

/// How far a pointer to `after` lies past one to `before`, if both point into the same array, so that one
/// `add` moves a slot from the one to the other.
std::optional<std::int32_t> stride_between(Operand before, Operand after) {
  if (array_of(before) != array_of(after) || before.storage != after.storage) return std::nullopt;
  return as_displacement(static_cast<std::int64_t>(after.byteOffset()) -
                         static_cast<std::int64_t>(before.byteOffset()));
}

/// Plain memory to assemble in; the code runs elsewhere.
struct HeapAllocator : Xbyak::Allocator {
  std::uint8_t* alloc(std::size_t size) override { return new std::uint8_t[size]; }
  void free(std::uint8_t* memory) override { delete[] memory; }
  bool useProtect() const override { return false; }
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
    address_.enter();
    for (std::size_t position = 0; position < program_.steps.size(); ++position) {
      Step const& step = program_.steps[position];
      registers_.beginStep(position);
      if (gives_value(step.opcode)) {
        registers_.finishStep(compute(step).getIdx());
        continue;
      }
      CallRun const run = step.opcode == Opcode::routine ? runOfCalls(position) : CallRun{};
      run.length > 1 ? invokeInLoop(program_.resources->routines[step.detail], run) : act(step);
      registers_.finishStep(std::nullopt);
      // The other steps of a loop are routines too, which have no operands.
      for (std::size_t const last = position + run.length - 1; position < last;) {
        registers_.beginStep(++position);
        registers_.finishStep(std::nullopt);
      }
    }
    for (Copy const& copy : program_.resources->copies) this->copy(copy);
    mov(eax, 1);
    L(exit_);  // With al zero, if a routine failed.
    address_.leave();

    // Calls go through this table, which is shorter than an address in each of them.
    align(sizeof(void*));
    for (std::size_t i = 0; i < functions_.size(); ++i) defineAddress(functions_[i], program_.functions[i]);
    for (auto& [callee, label] : callees_) defineAddress(label, callee->code);
    defineAddress(runRoutine_, run_routine);
    defineAddress(memcpy_, std::memcpy);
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
    Routine const& routine = program_.resources->routines[number];
    if (routine.callee) return invoke(routine);
    passed_.clear();  // The routine's addresses take the slots.
    mov(rdi, rsp);
    mov(rsi, reinterpret_cast<std::uintptr_t>(program_.resources.get()));
    mov(edx, number);
    call(qword[rip + runRoutine_]);
    test(al, al);
    jz(exit_);
  }

  /// Calls the machine code of another program, which works in the scratch space at `calleeScratch`.
  void invoke(Routine const& routine) {
    if (!routine.callee->code) return;
    passArguments(routine);
    Operand const array = program_.resources->routineArguments;
    lea(rdi, ptr[address_(array)]);
    lea(rsi, ptr[address_(array + routine.arguments.size())]);
    callCallee(*routine.callee, [&] {
      return address_({Area::scratch, 0, Storage::boolean, program_.resources->calleeScratch});
    });
  }

  /// With the array of arguments in rdi and that of results in rsi; `scratch()` gives the address of the
  /// scratch space of callees. A callee gets only the parameters that it reads: scratch space and spill
  /// slots if it has any, and the place of an exception if it runs a routine, which is all that can fail.
  template <class Scratch>
  void callCallee(Executable const& callee, Scratch const& scratch) {
    std::size_t const scratchBytes = callee.resources->scratchBytes;
    if (scratchBytes + callee.spillBytes > 0) lea(rdx, ptr[scratch()]);
    if (callee.spillBytes > 0) lea(rcx, ptr[rdx + static_cast<std::uint32_t>(scratchBytes)]);
    bool const canFail = !callee.resources->routines.empty();
    if (canFail) mov(r8, parameter(Parameter::exception));
    call(qword[rip + callees_[&callee]]);
    if (!canFail) return;
    test(al, al);
    jz(exit_);
  }

  /// Routines that call the same callee, each with pointers that lie a fixed number of bytes past those of
  /// the one before. Such are the calls of consecutive instances of one subsystem, and they run in a loop, so
  /// that the code does not grow with the number of instances.
  struct CallRun {
    std::size_t length = 1;
    /// How far the loop moves each slot of the array of a callee's arguments, and then the instance in its
    /// sink node, from one call to the next. The slot of the sink node's address moves by nothing, since the
    /// node stays where it is.
    std::vector<std::int32_t> strides;
  };

  /// The run of the routines of the steps from `position` on.
  CallRun runOfCalls(std::size_t position) const {
    auto const routineAt = [&](std::size_t at) -> Routine const* {
      if (at >= program_.steps.size() || program_.steps[at].opcode != Opcode::routine) return nullptr;
      return &program_.resources->routines[program_.steps[at].detail];
    };
    Resources const& resources = *program_.resources;
    Routine const& first = *routineAt(position);
    CallRun run;
    bool const reachesScratch =
        as_displacement(static_cast<std::int64_t>(resources.calleeScratch) -
                        static_cast<std::int64_t>(resources.routineArguments.byteOffset()))
            .has_value();
    if (!first.callee || !first.callee->code || !reachesScratch) return run;
    for (Routine const* next; (next = routineAt(position + run.length)); ++run.length) {
      std::optional<std::vector<std::int32_t>> strides =
          stridesOf(*routineAt(position + run.length - 1), *next);
      if (!strides || (run.length > 1 && *strides != run.strides)) break;
      run.strides = std::move(*strides);
    }
    return run;
  }

  /// The strides of `CallRun` from the call of `before` to that of `next`, if the two can be turns of a loop.
  std::optional<std::vector<std::int32_t>> stridesOf(Routine const& before, Routine const& next) const {
    std::size_t const count = before.arguments.size();
    if (next.callee != before.callee || next.arguments.size() != count || !next.instance != !before.instance)
      return std::nullopt;
    // The loop does not fill again the words of the sink node that come from the caller's sink.
    if (before.instance && next.arguments.back() != before.arguments.back()) return std::nullopt;
    std::vector<std::int32_t> strides;
    for (std::size_t slot = 0; slot <= count; ++slot) {
      std::optional<std::int32_t> const stride = stride_between(slotOf(before, slot), slotOf(next, slot));
      if (!stride) return std::nullopt;
      strides.push_back(*stride);
    }
    auto const address = [](Routine const& routine) {
      return reinterpret_cast<std::intptr_t>(routine.instance.get());
    };
    std::optional<std::int32_t> const instance = as_displacement(address(next) - address(before));
    if (!instance) return std::nullopt;
    strides.push_back(*instance);
    return strides;
  }

  /// What `passArguments` puts into slot `slot` of the array of a callee's arguments: an argument, but the
  /// sink node in place of the caller's sink of a call with an instance, and then the result.
  Operand slotOf(Routine const& routine, std::size_t slot) const {
    if (slot == routine.arguments.size()) return routine.result;
    if (routine.instance && slot + 1 == routine.arguments.size()) return program_.resources->sinkNode;
    return routine.arguments[slot];
  }

  /// Calls the routines of a run, the first of which is `first`, in a loop. Its body runs again and again, so
  /// it must not move the registers of the arrays.
  void invokeInLoop(Routine const& first, CallRun const& run) {
    flushRegisters();
    Resources const& resources = *program_.resources;
    Operand const array = resources.routineArguments;
    auto const fromArray = [&](std::size_t byte) {
      return static_cast<std::int32_t>(byte - array.byteOffset());
    };
    passArguments(first);
    lea(loopArray, ptr[address_(array)]);
    address_.forget();
    mov(loopCounter.cvt32(), static_cast<std::uint32_t>(run.length));
    Label again;
    L(again);
    mov(rdi, loopArray);
    lea(rsi, ptr[loopArray + sizeof(void*) * first.arguments.size()]);
    callCallee(*first.callee, [&] { return loopArray + fromArray(resources.calleeScratch); });
    for (std::size_t slot = 0; slot + 1 < run.strides.size(); ++slot) {
      if (run.strides[slot] != 0) add(qword[loopArray + sizeof(void*) * slot], run.strides[slot]);
    }
    if (run.strides.back() != 0) {
      add(qword[loopArray + fromArray(resources.sinkNode.byteOffset() + offsetof(SinkNode, instance))],
          run.strides.back());
    }
    dec(loopCounter.cvt32());
    jnz(again);
    passed_.clear();  // The slots lie beyond the last instance now.
  }

  /// Fills the array of a callee's arguments, which is that of the routines, followed by the address of its
  /// result; a slot that holds what the callee needs already, from the call before, is left as it is. So are
  /// the words of the sink node that do not change from one instance to the next, which follow the array.
  void passArguments(Routine const& routine) {
    Resources const& resources = *program_.resources;
    Operand const array = resources.routineArguments;
    std::size_t const count = routine.arguments.size();
    std::size_t const node = resources.sinkNode.index - array.index;
    constexpr std::size_t nodeWords = sizeof(SinkNode) / sizeof(void*);
    passed_.resize(std::max(passed_.size(), routine.instance ? node + nodeWords : count + 1));
    bool hasArguments = false;
    // A slot that holds an address moves along the same array from one instance to the next; one that holds
    // what lies at the address (`isAddress` false) is loaded again.
    auto const pass = [&](std::size_t slot, Operand pointer, auto const& load, bool isAddress = true) {
      if (pointer.area == Area::none || passed_[slot] == pointer) return;
      std::optional<std::int32_t> const step = stride_between(std::exchange(passed_[slot], pointer), pointer);
      if (step && isAddress) return add(qword[address_(array + slot)], *step);
      load();
      mov(qword[address_(array + slot)], rcx);
    };
    auto const loadAddress = [&](Operand argument) {
      if (argument.area != Area::argument) return lea(rcx, ptr[address_(argument)]);
      if (!std::exchange(hasArguments, true)) mov(rax, parameter(Parameter::arguments));
      mov(rcx, qword[rax + argument.number * sizeof(void*)]);
      if (argument.byteOffset() == 0) return;
      add(rcx, checked_displacement(static_cast<std::int64_t>(argument.byteOffset()),
                                    "bytes to reach into an argument"));
    };
    std::size_t const own = routine.instance ? count - 1 : count;
    for (std::size_t i = 0; i < own; ++i)
      pass(i, routine.arguments[i], [&] { loadAddress(routine.arguments[i]); });
    if (routine.instance) passSink(routine, node, pass, loadAddress);
    pass(count, routine.result, [&] { lea(rcx, ptr[address_(routine.result)]); });
  }

  /// Fills the words of `Resources::sinkNode`, which lie at slot `node` of the array of arguments, and passes
  /// its address in place of the caller's sink. Only the instance differs for each call: `passed_` has the
  /// caller's sink in its slot while it holds `lastInstance_`. The instances of one program lie close
  /// together, so it moves to the next with one short `add`. The list is what lies at the caller's sink, so
  /// it is loaded again where that changes: another sink's list lies anywhere.
  template <class Pass, class Load>
  void passSink(Routine const& routine, std::size_t node, Pass const& pass, Load const& loadAddress) {
    Resources const& resources = *program_.resources;
    Operand const sink = routine.arguments.back();
    constexpr std::size_t instanceWord = offsetof(SinkNode, instance) / sizeof(void*);
    auto const instance = reinterpret_cast<std::intptr_t>(routine.instance.get());
    std::optional<std::int32_t> const step =
        as_displacement(instance - std::exchange(lastInstance_, instance));
    if (std::exchange(passed_[node + instanceWord], sink) != sink || !step) {
      mov(rcx, instance);
      mov(qword[address_(resources.sinkNode + instanceWord)], rcx);
    } else if (*step != 0) {
      add(qword[address_(resources.sinkNode + instanceWord)], *step);
    }
    auto const loadList = [&] {
      loadAddress(sink);
      mov(rcx, qword[rcx]);
    };
    bool const isAddress = false;
    pass(node + offsetof(SinkNode, list) / sizeof(void*), sink, loadList, isAddress);
    pass(node + offsetof(SinkNode, callersSink) / sizeof(void*), sink, [&] { loadAddress(sink); });
    pass(routine.arguments.size() - 1, resources.sinkNode, [&] { loadAddress(resources.sinkNode); });
  }

  /// A run of the result, from where it lies.
  void copy(Copy const& copy) {
    if (copy.bytes > inlineCopyBytes) {
      // The bases of the addresses may be the registers of the parameters.
      lea(r10, ptr[address_(copy.to)]);
      lea(r11, ptr[address_(copy.from)]);
      mov(rdi, r10);
      mov(rsi, r11);
      mov(rdx, copy.bytes);
      call(qword[rip + memcpy_]);
      return address_.forget();
    }
    Xbyak::RegExp const from = address_(copy.from);
    Xbyak::RegExp const to = address_(copy.to);
    for (std::size_t done = 0; done < copy.bytes;) {
      std::size_t const width = std::bit_floor(std::min<std::size_t>(copy.bytes - done, sizeof(double)));
      auto const offset = static_cast<int>(done);
      Reg64 const& value = rax;
      mov(value.changeBit(CHAR_BIT * width), ptr[from + offset]);
      mov(ptr[to + offset], value.changeBit(CHAR_BIT * width));
      done += width;
    }
  }

  // Wherever paths part or meet, all values are in their slots.
  void beginWhen(Operand condition) {
    passed_.clear();
    moveBitsToRax(condition);
    flushRegisters();
    test(rax, rax);
    jz(blockEnds_.emplace_back());
  }

  /// The word that marks the block as run holds the address to go on from.
  void enterOnce(Step const& step, Label const& after) {
    passed_.clear();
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
    passed_.clear();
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
  Label memcpy_;
  std::map<Executable const*, Label> callees_;
  std::vector<Operand> passed_;  ///< What each slot of the array of a callee's arguments points to, if known.
  std::intptr_t lastInstance_ = 0;
  std::array<Label, 2> lookUpTargets_;
  Label exit_;
  std::deque<Label> blockEnds_;
  std::unordered_map<std::uint32_t, Label> onceBlocks_;
};

}  // namespace

MachineCode emit(Program const& program) {
  if (program.steps.empty() && program.resources->copies.empty()) return {};
  HeapAllocator memory;
  return Emitter(program, memory).translate();
}

}  // namespace exec::core
