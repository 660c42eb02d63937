#pragma once

#include <memory>

#include <boost/variant/get.hpp>
#include <boost/variant/variant.hpp>

#include "lang/type.hpp"
#include "qbf/identifier.hpp"
#include "qbf/sequence_map.hpp"

namespace exec::core {

struct Program;

/// The name of a module, or of a function within one.
class ExecId : public qbf::TextualName<ExecId> {
 public:
  explicit ExecId(qbf::ZtId const& id) : TextualName(id.text()) {}
};

/// A scalar program and the type of its result. Copies share the program.
class Function {
 public:
  Function(lang::core::Type returnType, std::shared_ptr<Program const> program)
      : returnType_(std::move(returnType)), program_(std::move(program)) {}

  lang::core::Type const& returnType() const { return returnType_; }
  Program const& program() const { return *program_; }

 private:
  lang::core::Type returnType_;
  std::shared_ptr<Program const> program_;
};

/// What a name of a scope stands for.
class FunctionScopeEntry {
 public:
  explicit FunctionScopeEntry(Function function) : function_(std::move(function)) {}
  boost::variant<Function> const& function() const { return function_; }

 private:
  boost::variant<Function> function_;
};

/// The functions of a module, by name.
class FunctionScope {
 public:
  using Entries = qbf::SequenceMap<ExecId, FunctionScopeEntry>;

  explicit FunctionScope(Entries const& entries) : entries_(entries) {}

  /// Throws `std::out_of_range` for a name that the scope does not hold.
  FunctionScopeEntry const& function(ExecId const& id) const { return entries_.at(id); }
  Entries const& entries() const { return entries_; }

 private:
  Entries entries_;
};

/// Functions that are compiled together. The external functions that they call are bound already.
class Module {
 public:
  /// A module of one function.
  Module(ExecId const& id, Function function) : scope_({{id, FunctionScopeEntry(std::move(function))}}) {}

  FunctionScope const& scope() const { return scope_; }

 private:
  FunctionScope scope_;
};

}  // namespace exec::core
