#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <xbyak/xbyak.h>

#include "exec/program.hpp"
#include "exec/runtime.hpp"

// Where the machine code of a program finds its arrays.
namespace exec::core {

/// The parameters of `Executable::Code`, in order.
enum class Parameter { arguments, results, scratch, spills, exception };
constexpr std::size_t word_of(Parameter parameter) {
  return sizeof(void*) * static_cast<std::size_t>(parameter);
}
// A framed program pushes the registers of its parameters so that they form a `Frame`.
static_assert(offsetof(Frame, arguments) == word_of(Parameter::arguments) &&
                  offsetof(Frame, results) == word_of(Parameter::results) &&
                  offsetof(Frame, scratch) == word_of(Parameter::scratch) &&
                  offsetof(Frame, spills) == word_of(Parameter::spills) &&
                  offsetof(Frame, exception) == word_of(Parameter::exception),
              "A frame holds the parameters of the code in their order.");
/// The registers of the parameters, in order.
constexpr std::array<Xbyak::Reg64, sizeof(Frame) / sizeof(void*)> parameterRegisters{
    Xbyak::util::rdi, Xbyak::util::rsi, Xbyak::util::rdx, Xbyak::util::rcx, Xbyak::util::r8};
/// The registers that a callee keeps as it found them.
constexpr std::array<Xbyak::Reg64, 6> calleeSaved{Xbyak::util::rbx, Xbyak::util::rbp, Xbyak::util::r14,
                                                  Xbyak::util::r15, Xbyak::util::r13, Xbyak::util::r12};
/// The array in which an operand lies: its area, and which one of its kind. The scratch space is one array,
/// and so are the spill slots.
Operand array_of(Operand operand);
/// Up to this size a copy is a few moves; beyond it, a call of `memcpy`.
constexpr std::size_t inlineCopyBytes = 64;

/// Where a framed program keeps its parameters: on the stack, the first on top, where they make the `Frame`
/// of the call.
inline Xbyak::Address parameter(Parameter which) {
  return Xbyak::util::qword[Xbyak::util::rsp + word_of(which)];
}

/// Gives the addresses of operands, from registers that point into arrays.
///
/// A program that calls nothing and uses few arrays is a leaf: it keeps its parameters in their registers,
/// loads the start of every array once and needs no stack. Any other program is framed: it saves the
/// registers that its callees keep, puts its parameters on the stack and gives its arrays the registers in
/// the order in which it uses them.
///
/// Code without loops runs as fast as it can be fetched. So a register moves along its array with the
/// accesses, which keeps their displacements within one byte.
class Addressing {
 public:
  Addressing(Xbyak::CodeGenerator& code, Program const& program);

  /// Saves what the code must, and gives a leaf the start of each of its arrays.
  void enter();
  /// Undoes `enter` and returns, with `al` as it is.
  void leave();

  /// It may emit code, which changes neither `rax` nor the flags.
  Xbyak::RegExp operator()(Operand operand);

  /// For a place that jumps lead to, which only a framed program has.
  void forget();

 private:
  /// How far a register is put ahead of an access; the rest of the reach is for looking back.
  static constexpr std::ptrdiff_t lead = 96;

  struct Base {
    Xbyak::Reg64 reg;
    Operand array;
    std::ptrdiff_t offset = 0;  ///< Of the byte that `reg` points to.
    std::ptrdiff_t lastOffset = 0;
    std::size_t lastUse = 0;
  };

  Base& baseOf(Operand operand);
  void loadStart(Xbyak::Reg64 const& reg, Operand array, Xbyak::Reg64 const& arguments,
                 Xbyak::Reg64 const& results);

  Xbyak::CodeGenerator& code_;
  Resources const& resources_;
  std::vector<Base> bases_;
  bool isLeaf_ = false;
  std::size_t clock_ = 0;
};

}  // namespace exec::core
