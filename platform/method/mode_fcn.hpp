#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "lang/constant.hpp"

namespace corvanta::compiler::core {

/// The process-wide service that receives the methods of a system as source texts and patterns.
///
/// It keeps the latest entry of each name, so it does not grow with the number of compiles. It is safe from
/// any thread, but compiles that run at once replace each other's entries.
class KvModeFcn {
 public:
  struct Entry {
    std::string name;
    std::variant<std::string, lang::core::Constant> content;  ///< A text or a pattern.
  };

  static KvModeFcn& get();

  /// Whether compilers should register anything; at first they should not.
  bool enabled() const { return enabled_; }
  void enabled(bool value) { enabled_ = value; }

  void code(std::string const& name, std::string const& text) { add({name, text}); }
  void pattern(std::string const& name, lang::core::Constant const& pattern) { add({name, pattern}); }

  /// What is registered, the oldest first.
  std::vector<Entry> entries() const;
  void clear();

 private:
  KvModeFcn() = default;
  void add(Entry entry);

  std::atomic<bool> enabled_ = false;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace corvanta::compiler::core
