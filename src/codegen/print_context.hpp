#pragma once

#include <string>

#include <boost/unordered/unordered_map.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "codegen/text.hpp"
#include "corvanta_ds/zt_fcn_builder.hpp"

namespace corvanta::compiler::core {

/// The texts of the temporaries of a function, by their names "tmp1", "tmp2", and so on.
using Definitions = boost::unordered_map<std::string, std::string>;

/// The names of the temporaries that hold the texts of their keys.
template <class Key>
using Temporaries = boost::unordered_map<Key, std::string>;

/// What the printers share while one function is written.
struct PrintContext {
  ZtFcnBuilder::InputInfoFcn inputInfo;
  mf::core::Values const& values;
  mf::core::ExpressionType const& exprType;
  bool inlineModes = false;  ///< The function has no parameter m.

  Temporaries<ValuePath> pathTemporaries;
  Temporaries<Expression> expressionTemporaries;
  Temporaries<mf::core::Function> functionTemporaries;
  Definitions definitions;
  qbf::SequenceSet<std::string> definitionOrder;  ///< Each name follows those that its text uses.
  bool conditionalUsed = false;

  boost::unordered_set<Expression> longExpressions;  ///< Written once, and too long to be repeated freely.
  std::size_t depth = 0;                             ///< How many printers are writing expressions in full.
};

/// Defines the next temporary and returns its name. It is not yet part of `definitionOrder`.
inline std::string new_temporary(Definitions& definitions, std::string text) {
  std::string name = "tmp" + std::to_string(definitions.size() + 1);
  definitions.emplace(name, std::move(text));
  return name;
}

/// Defines the temporary of `key` as the text of `print()`, after those that printing makes.
template <class Key, class Print>
Text define_temporary(PrintContext& context, Temporaries<Key>& temporaries, Key const& key, Print print) {
  std::string text = co_await print();
  std::string name = new_temporary(context.definitions, std::move(text));
  temporaries.emplace(key, name);
  context.definitionOrder.insert(name);
  co_return name;
}

/// The temporary of `key`. The first request defines it as the text of `print()`, after those that printing
/// makes.
template <class Key, class Print>
Text memoized(PrintContext& context, Temporaries<Key>& temporaries, Key const& key, Print print) {
  if (auto const found = temporaries.find(key); found != temporaries.end()) return Text(found->second);
  return define_temporary(context, temporaries, key, std::move(print));
}

[[noreturn]] inline void throw_cannot_generate_internal() { throw CannotGenerateZENTAKFunctionInternal(); }

/// The value that `path` names. Throws `CannotGenerateZENTAKFunctionInternal` if there is none.
inline mf::core::Value const& known_value(mf::core::Values const& values, ValuePath const& path) {
  mf::core::Value const* const value = values.lookup(path);
  if (!value) throw_cannot_generate_internal();
  return *value;
}

}  // namespace corvanta::compiler::core
