#include "exec/runtime.hpp"

#include <cstring>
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

void const* start_of_area(Frame const& frame, Operand operand) {
  Resources const& resources = frame.resources;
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

void* address_of(Frame const& frame, Operand operand) {
  // In integers, since an argument that is only passed on may be null.
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(start_of_area(frame, operand)) +
                                 operand.byteOffset());
}

}  // namespace

void execute(void* result, void const* arguments, void const* executable) {
  auto const& [code, spillBytes, resources] = *static_cast<Executable const*>(executable);
  Scratch const scratch(resources->scratchBytes + spillBytes);
  Frame frame{static_cast<void const* const*>(arguments),
              resources->resultIsTuple ? static_cast<void* const*>(result) : &result, scratch.data(),
              *resources};
  if (code)
    code(frame.arguments, frame.results, frame.scratch, frame.scratch + resources->scratchBytes, &frame);
  if (frame.exception) std::rethrow_exception(frame.exception);
  for (Copy const& copy : resources->copies) {
    std::memmove(address_of(frame, copy.to), address_of(frame, copy.from), copy.bytes);
  }
}

bool run_routine(Frame* frame, std::uint32_t number) noexcept {
  Routine const& routine = frame->resources.routines[number];
  auto* const addresses = static_cast<void const**>(address_of(*frame, frame->resources.routineArguments));
  for (std::size_t i = 0; i < routine.arguments.size(); ++i)
    addresses[i] = address_of(*frame, routine.arguments[i]);
  try {
    routine.function(address_of(*frame, routine.result), addresses);
    return true;
  } catch (...) {
    frame->exception = std::current_exception();
    return false;
  }
}

}  // namespace exec::core
