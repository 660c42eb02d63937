#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "mf/model_error.hpp"
#include "mf/nodes.hpp"
#include "qbf/hash.hpp"

namespace mf::core {

/// A list that needs no allocation for the operands of most nodes.
template <class T>
using Few = boost::container::small_vector<T, 4>;

/// Below this weight, analysing a node again is cheaper than remembering the answer.
inline constexpr std::uint32_t heavyWeight = 48;

/// Results by address. It holds on to the expression of each, so that the address is not used again.
template <class Result>
class AddressMap {
 public:
  /// The result stored under `key`, or null. It is valid until the next insertion.
  Result* find(void const* key) {
    std::size_t const i = index_.find(hashOf(key), [&](std::size_t k) { return entries_[k].key == key; });
    return i == qbf::HashIndex::npos ? nullptr : &entries_[i].result;
  }

  Result& insert(void const* key, Expression const& owner, Result result) {
    index_.reserve(entries_.size() + 1);
    entries_.push_back({key, owner, std::move(result)});
    index_.insert(hashOf(key), entries_.size() - 1);
    return entries_.back().result;
  }

 private:
  struct Entry {
    void const* key;
    Expression owner;
    Result result;
  };
  static std::size_t hashOf(void const* key) { return reinterpret_cast<std::size_t>(key); }

  std::vector<Entry> entries_;
  qbf::HashIndex index_;
};

[[noreturn]] void throw_cyclic_definition(Expression const& path);

/// The one traversal of expression graphs: operands first, each shared node once, on a stack of its own.
///
/// `Derived` gives `Result combine(Expression const& e, std::span<Result> results)`, the result of a node
/// from those of what was visited for it, which it may move from; and it may hide the five hooks below.
/// Results are remembered as long as the walk lives, so that many roots cost no more than their graph.
/// A `ModelError` that passes through is told the nearest origin tag and the value being defined.
template <class Derived, class Result>
class Walk {
 public:
  Result walk(Expression const& root) {
    Stacks stacks;
    try {
      enter(root, stacks);
      while (!stacks.frames.empty()) step(stacks);
    } catch (ModelError& error) {
      locate(error, stacks);
      throw;
    }
    return std::move(stacks.results.back());
  }

  /// The result of `e`, if it can be had without visiting anything.
  std::optional<Result> known(Expression const&) { return std::nullopt; }

  /// What to visit in place of the operands of `e`, or null: the definition of a path, or the body of a call.
  /// It must stay at that address while the walk lives. It is visited once, and a cycle is an error.
  Expression const* definition(Expression const&) { return nullptr; }

  /// The operand of `e` to visit after those whose results are `done`, or null to combine them.
  Expression const* next(Expression const& e, std::span<Result> done) {
    return done.size() < e.operands().size() ? &e.operands()[done.size()] : nullptr;
  }

  /// Whether the result of a node with operands is worth keeping.
  bool remembers(Expression const& e) { return e.isShared(); }

  /// Whether this result of a light node is so quickly found again that it is not kept after all.
  bool isCheap(Expression const&, Result const&) { return false; }

 private:
  struct Frame {
    Expression const* e;
    Expression const* definition;
    void const* key;  ///< Under which to remember the result, or null.
    std::size_t firstResult;
  };
  struct Stacks {
    boost::container::small_vector<Frame, 16> frames;
    boost::container::small_vector<Result, 16> results;
  };
  /// A slot without a result belongs to a definition that is being visited, or was when a run failed.
  struct Slot {
    std::optional<Result> result;
    std::size_t depth = 0;
  };

  Derived& self() { return static_cast<Derived&>(*this); }

  void enter(Expression const& e, Stacks& stacks) {
    // An error of a hook is one in a node that has no frame yet; its parents tell where it is.
    if (std::optional<Result> result = self().known(e)) return stacks.results.push_back(std::move(*result));
    Expression const* const definition = self().definition(e);
    if (!definition && e.operands().empty()) return stacks.results.push_back(self().combine(e, {}));

    void const* const key = definition ? definition : self().remembers(e) ? e.address() : nullptr;
    Slot* slot = key ? memo_.find(key) : nullptr;
    if (slot && slot->result) return stacks.results.push_back(*slot->result);
    if (definition) {
      if (!slot) slot = &memo_.insert(key, {}, {});
      bool const isOpen = slot->depth < stacks.frames.size() && stacks.frames[slot->depth].key == key;
      if (isOpen) throw_cyclic_definition(e);
      slot->depth = stacks.frames.size();
    }
    stacks.frames.push_back({&e, definition, key, stacks.results.size()});
  }

  void step(Stacks& stacks) {
    Frame const frame = stacks.frames.back();
    std::span<Result> const done(stacks.results.data() + frame.firstResult,
                                 stacks.results.size() - frame.firstResult);
    Expression const* const following =
        frame.definition ? (done.empty() ? frame.definition : nullptr) : self().next(*frame.e, done);
    if (following) return enter(*following, stacks);

    Result result = self().combine(*frame.e, done);
    if (frame.definition) {
      memo_.find(frame.key)->result = result;
    } else if (frame.key && (frame.e->weight() >= heavyWeight || !self().isCheap(*frame.e, result))) {
      memo_.insert(frame.key, *frame.e, {result});
    }
    for (std::size_t i = 0; i < done.size(); ++i) stacks.results.pop_back();
    stacks.results.push_back(std::move(result));
    stacks.frames.pop_back();
  }

  static void locate(ModelError& error, Stacks const& stacks) {
    for (auto frame = stacks.frames.rbegin(); frame != stacks.frames.rend(); ++frame) {
      if (Origin const* const origin = origin_tag(*frame->e)) error.locate(*origin);
      if (auto const* const path = frame->e->template getIf<ValuePath>()) error.locate(*path);
    }
  }

  AddressMap<Slot> memo_;
};

/// Throws a `ModelError` unless the call has as many arguments as its function takes.
void check_argument_count(Call const& call);

/// Serves `Walk::definition` for the walks that go through calls of functions with a body.
class InlinedCalls {
 public:
  /// The body with the arguments in place of the parameters, if `e` is such a call; else null.
  Expression const* body(Expression const& e);

 private:
  AddressMap<Expression const*> byCall_;
  std::deque<Expression> bodies_;
};

}  // namespace mf::core
