#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lang/constant.hpp"
#include "lang/external_function.hpp"

// The scalar program: a list of steps that compute in doubles alone. A double holds every ground type
// exactly, so other types exist only in memory.
namespace exec::core {

/// How an element lies in memory.
enum class Storage : std::uint8_t {
  real,
  boolean,  ///< One byte; anything but zero is true.
  flag,     ///< The same in 32 bits.
  int32,
  uint32,
  uint64
};

constexpr std::size_t size_of(Storage storage) {
  return storage == Storage::boolean ? 1 : storage == Storage::real || storage == Storage::uint64 ? 8 : 4;
}

/// The storage of a ground type in constants, results and the arguments of external functions.
constexpr Storage storage_of(lang::core::type::Id base) {
  using enum lang::core::type::Id;
  return base == boolean  ? Storage::boolean
         : base == int32  ? Storage::int32
         : base == uint32 ? Storage::uint64
                          : Storage::real;
}

/// Where an operand lies, and what its `number` means there.
enum class Area : std::uint8_t {
  none,
  value,     ///< Not in memory: it is what the step with that id computes.
  literal,   ///< In `Resources::literals`.
  constant,  ///< In that one of `Resources::constants`.
  argument,  ///< In that argument of the function.
  table,     ///< In that entry of the array of pointers which is argument `Resources::tableArgument`.
  scratch,   ///< In the memory of the running call, where the step with that id has put it.
  result     ///< In that member of the result.
};

/// One number: a computed value, or element `index` of an array in memory.
struct Operand {
  static constexpr std::size_t numberBits = 26;

  Operand() = default;
  Operand(Area area, std::size_t number, Storage storage = Storage::real, std::size_t index = 0)
      : index(index), number(number), area(area), storage(storage) {}

  /// The element `count` places further on.
  Operand operator+(std::size_t count) const { return {area, number, storage, index + count}; }
  std::size_t byteOffset() const { return index * size_of(storage); }
  /// Whether a step makes it.
  bool isComputed() const { return area == Area::value || area == Area::scratch; }
  /// Whether the elements after it mean anything.
  bool isInArray() const { return area > Area::literal; }

  std::uint64_t bits() const { return std::bit_cast<std::uint64_t>(*this); }
  friend bool operator==(Operand a, Operand b) { return a.bits() == b.bits(); }

  std::uint32_t index = 0;
  std::uint32_t number : numberBits = 0;
  Area area : 3 = Area::none;
  Storage storage : 3 = Storage::real;
};

/// What a step does with its operands `a` and `b`. Only `load` and `store` know any storage but `real`.
enum class Opcode : std::uint8_t {
  // clang-format off
  add, subtract, multiply, divide, sqrt,
  less, lessEqual, equal, notEqual,  // These give a mask: all bits are set if the comparison holds, else none.
  bitAnd, bitOr, bitXor,
  // clang-format on
  bitAndNot,  ///< The bits of `b` that `a` lacks.
  call,       ///< `Program::functions[detail](a, b)`.
  lookUp,     ///< `Program::lookups[detail]` at the query `a`.
  load,       ///< `a` as a double. This is the last of the steps that give a value.

  store,    ///< Writes `a` to `b`.
  routine,  ///< Runs `Resources::routines[detail]`. If that throws, the program ends.

  // The steps from a `when` or a `once` to its `end` are a block, and blocks nest.
  when,   ///< Runs its block if any bit of `a` is set.
  once,   ///< Runs its block if the word `a` is zero, and makes it non-zero.
  again,  ///< Does the same as the earlier `once` of its id, and then goes on here.
  end     ///< Has the operand of its `once`, if it ends one.
};

constexpr bool gives_value(Opcode opcode) { return opcode <= Opcode::load; }
constexpr bool is_bitwise(Opcode opcode) { return opcode >= Opcode::bitAnd && opcode <= Opcode::bitAndNot; }
constexpr bool is_commutative(Opcode opcode) {
  using enum Opcode;
  return opcode == add || opcode == multiply || (opcode >= equal && opcode <= bitXor);
}

struct Step {
  Opcode opcode;
  Operand a;
  Operand b;
  std::uint32_t detail = 0;
  std::uint32_t id = 0;
};

/// It neither throws nor has an effect.
using ScalarFunction = double (*)(double, double);

struct Executable;

/// A table of one dimension whose grid and values lie in memory that no step writes.
struct TableLookup {
  Operand grid;
  Operand values;
  std::uint32_t size;  ///< Of the grid, and so of the values.
  bool slope;          ///< As in `lang::core::LookupAxis`.

  friend bool operator==(TableLookup const&, TableLookup const&) = default;
};

/// Work that is done in C++, on arrays in memory, or by the machine code of another program.
struct Routine {
  using Function = lang::core::ExternalFunctionInstance::Function;

  Function function;  ///< Gets the address of `result`, and those of `arguments`.
  std::vector<Operand> arguments;
  Operand result;
  std::size_t resultBytes = 0;
  /// The program that `function` runs, if it is one of ours: then machine code calls it without `function`
  /// in between, and gives it the scratch space at `Resources::calleeScratch`. An argument of `Area::none`
  /// is one that it never reads.
  Executable const* callee = nullptr;
  /// What the caller keeps of the instance that a callee which reports errors stands for, and keeps alive; or
  /// null. If it is set, the last argument is the caller's error sink, and the callee gets in its place the
  /// `SinkNode` at `Resources::sinkNode`, which the call fills.
  std::shared_ptr<void const> instance;
};

/// The error sink that a callee which reports errors gets from its caller. An entry point's sink has the
/// same words, with a null instance; the first word of any sink leads to the list of the errors.
struct SinkNode {
  void const* list;             ///< The first word of the caller's sink.
  void const* instance;         ///< `Routine::instance`.
  SinkNode const* callersSink;  ///< Where the instance's path goes on.
};

/// A run of the result that lies in memory as it is wanted. The machine code copies it after its last step.
struct Copy {
  Operand from;
  Operand to;
  std::size_t bytes;
};

/// What a program needs while it runs, and so what its machine code keeps alive.
struct Resources {
  std::vector<double> literals;
  std::vector<lang::core::Constant> constants;
  std::vector<Routine> routines;
  std::vector<Copy> copies;
  std::size_t scratchBytes = 0;
  /// Scratch space for the addresses that any one routine gets, and then for the address of its result.
  Operand routineArguments;
  std::size_t calleeScratch = 0;  ///< The byte from which the callees of routines work.
  /// The `SinkNode` that a routine with an instance passes on. It follows the addresses of
  /// `routineArguments`.
  Operand sinkNode;
  std::size_t tableArgument = 0;
  bool resultIsTuple = false;
};

struct Program {
  std::vector<Step> steps;
  std::size_t idCount = 0;  ///< All ids are below it.
  std::vector<ScalarFunction> functions;
  std::vector<TableLookup> lookups;
  std::shared_ptr<Resources const> resources;
};

}  // namespace exec::core
