#include "exec/runtime.hpp"

#include <utility>
#include <vector>

namespace exec::core {
namespace {

/// Memory for as long as one call runs. Each thread keeps a buffer for every depth of nested calls, so that
/// nothing is allocated once it has seen the largest.
class Scratch {
 public:
  explicit Scratch(std::size_t bytes) : pool_(threadPool()) {
    if (pool_.depth == pool_.buffers.size()) pool_.buffers.emplace_back();
    std::vector<std::byte>& buffer = pool_.buffers[pool_.depth];
    if (buffer.size() < bytes) buffer = std::vector<std::byte>(bytes);
    data_ = buffer.data();
    ++pool_.depth;
  }
  Scratch(Scratch const&) = delete;
  ~Scratch() { --pool_.depth; }

  std::byte* data() const { return data_; }

 private:
  struct Pool {
    std::vector<std::vector<std::byte>> buffers;
    std::size_t depth = 0;
  };
  static Pool& threadPool() {
    thread_local Pool pool;
    return pool;
  }

  Pool& pool_;
  std::byte* data_;
};

void const* start_of_area(Frame const& frame, Resources const& resources, Operand operand) {
  switch (operand.area) {
    case Area::literal: return resources.literals.data();
    case Area::constant: return resources.constants[operand.number].data();
    case Area::argument: return frame.arguments[operand.number];
    case Area::table:
      return static_cast<void const* const*>(frame.arguments[resources.tableArgument])[operand.number];
    case Area::scratch: return frame.scratch;
    case Area::result: return frame.results[operand.number];
    default: return nullptr;
  }
}

void* address_of(Frame const& frame, Resources const& resources, Operand operand) {
  // In integers, since an argument that is only passed on may be null.
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(start_of_area(frame, resources, operand)) +
                                 operand.byteOffset());
}

}  // namespace

void execute(void* result, void const* arguments, void const* executable) {
  auto const& [code, spillBytes, resources] = *static_cast<Executable const*>(executable);
  if (!code) return;
  Scratch const scratch(resources->scratchBytes + spillBytes);
  std::exception_ptr exception;
  void* const* const results = resources->resultIsTuple ? static_cast<void* const*>(result) : &result;
  if (!code(static_cast<void const* const*>(arguments), results, scratch.data(),
            scratch.data() + resources->scratchBytes, &exception)) {
    std::rethrow_exception(exception);
  }
}

bool run_routine(Frame const* frame, Resources const* resources, std::uint32_t number) noexcept {
  Routine const& routine = resources->routines[number];
  auto* const addresses =
      static_cast<void const**>(address_of(*frame, *resources, resources->routineArguments));
  for (std::size_t i = 0; i < routine.arguments.size(); ++i)
    addresses[i] = address_of(*frame, *resources, routine.arguments[i]);
  if (routine.instance) {
    // As the machine code of a direct call fills it.
    auto* const node = static_cast<SinkNode*>(address_of(*frame, *resources, resources->sinkNode));
    void const*& sink = addresses[routine.arguments.size() - 1];
    *node = {.list = static_cast<SinkNode const*>(sink)->list,
             .instance = routine.instance.get(),
             .callersSink = static_cast<SinkNode const*>(std::exchange(sink, node))};
  }
  try {
    routine.function(address_of(*frame, *resources, routine.result), addresses);
    return true;
  } catch (...) {
    *frame->exception = std::current_exception();
    return false;
  }
}

}  // namespace exec::core
