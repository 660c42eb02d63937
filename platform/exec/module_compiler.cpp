#include "exec/module_compiler.hpp"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <system_error>

#include "exec/emitter.hpp"
#include "exec/messages.hpp"
#include "exec/runtime.hpp"

namespace exec::core {
namespace {

/// Pages that are writable until they are sealed, and executable from then on.
class CodePages {
 public:
  explicit CodePages(std::size_t bytes) : bytes_(bytes) {
    if (bytes == 0) return;
    start_ = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (start_ == MAP_FAILED) throw std::bad_alloc();
  }
  CodePages(CodePages const&) = delete;
  ~CodePages() {
    if (start_) munmap(start_, bytes_);
  }

  std::byte* start() const { return static_cast<std::byte*>(start_); }
  void seal() {
    if (start_ && mprotect(start_, bytes_, PROT_READ | PROT_EXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "The compiled code cannot be made executable");
    }
  }

 private:
  std::size_t bytes_;
  void* start_ = nullptr;
};

/// The names of a module and of a function in it.
using FunctionName = std::pair<ExecId, ExecId>;

/// The machine code of `program`. What it cannot be made for names the function.
MachineCode emit_function(FunctionName const& name, Program const& program) {
  try {
    return emit(program);
  } catch (qbf::AttributedException& error) {
    error.addCause(qbf::MessageException(messages::InFunction(name.first, name.second)));
    throw;
  }
}

struct EmittedFunction {
  FunctionName name;
  MachineCode code;
  std::shared_ptr<Resources const> resources;

  /// Each function starts on a cache line.
  std::size_t paddedSize() const {
    constexpr std::size_t line = 64;
    return (code.bytes.size() + line - 1) / line * line;
  }
};

class NativeModules : public CompiledModules {
 public:
  NativeModules(std::vector<EmittedFunction> const& functions, std::size_t bytes) : pages_(bytes) {
    std::byte* next = pages_.start();
    for (EmittedFunction const& function : functions) {
      Executable executable{.spillBytes = function.code.spillBytes, .resources = function.resources};
      if (!function.code.bytes.empty()) {
        std::memcpy(next, function.code.bytes.data(), function.code.bytes.size());
        executable.code = reinterpret_cast<Executable::Code>(next);
        next += function.paddedSize();
      }
      executables_.insert({function.name, std::move(executable)});
    }
    pages_.seal();
  }

  Fcn lookup(ExecId const& module, ExecId const& function) const override {
    return {execute, &executables_.at({module, function})};
  }

 private:
  CodePages pages_;
  qbf::SequenceMap<FunctionName, Executable> executables_;
};

class NativeModuleCompiler : public ModuleCompiler {
 public:
  void add(std::size_t index, ExecId const& name, Module const& module) override {
    std::vector<EmittedFunction> functions;
    for (auto const& [id, entry] : module.scope().entries()) {
      Program const& program = boost::get<Function>(entry.function()).program();
      functions.push_back({{name, id}, emit_function({name, id}, program), program.resources});
    }
    std::lock_guard const lock(mutex_);
    modules_[index] = std::move(functions);
  }

  std::unique_ptr<CompiledModules> finish() override {
    std::vector<EmittedFunction> all;
    std::size_t bytes = 0;
    for (auto& [index, functions] : modules_) {
      for (EmittedFunction& function : functions) bytes += all.emplace_back(std::move(function)).paddedSize();
    }
    return std::make_unique<NativeModules>(all, bytes);
  }

 private:
  std::mutex mutex_;
  std::map<std::size_t, std::vector<EmittedFunction>> modules_;
};

}  // namespace

std::unique_ptr<ModuleCompiler> NativeModuleCompilerFactory::makeModuleCompiler(std::size_t) const {
  return std::make_unique<NativeModuleCompiler>();
}

std::unique_ptr<ModuleCompilerFactory> NativeModuleCompilerFactory::clone() const {
  return std::make_unique<NativeModuleCompilerFactory>();
}

}  // namespace exec::core
