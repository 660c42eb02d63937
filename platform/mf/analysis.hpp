#pragma once

#include <mutex>

#include "mf/value.hpp"
#include "mf/walk.hpp"

// What typing, variability and sorting share: a result per node that follows from those of its operands, by
// a `rule(Expression const&, std::span<Result const>)`.
namespace mf::core {

/// Analyses expressions, and keeps the results of the heavy nodes for all threads.
template <class Result>
class SharedAnswers {
 public:
  template <class Rule>
  Result analyse(Expression const& e, Rule const& rule) {
    return e.operands().empty() ? rule(e, {}) : Walker<Rule>(*this, rule).walk(e);
  }

 private:
  template <class Rule>
  class Walker : public Walk<Walker<Rule>, Result> {
   public:
    Walker(SharedAnswers& shared, Rule const& rule) : shared_(shared), rule_(rule) {}

    bool remembers(Expression const&) { return false; }

    std::optional<Result> known(Expression const& e) {
      if (e.weight() < heavyWeight) return std::nullopt;
      std::lock_guard const lock(shared_.mutex_);
      Result const* const answer = shared_.answers_.find(e.address());
      return answer ? std::optional(*answer) : std::nullopt;
    }

    Result combine(Expression const& e, std::span<Result> operands) {
      Result result = rule_(e, operands);
      if (e.weight() >= heavyWeight) {
        std::lock_guard const lock(shared_.mutex_);
        if (!shared_.answers_.find(e.address())) shared_.answers_.insert(e.address(), e, result);
      }
      return result;
    }

   private:
    SharedAnswers& shared_;
    Rule const& rule_;
  };

  std::mutex mutex_;
  AddressMap<Result> answers_;
};

/// Finds a result for every value of a table, whatever the order of their definitions.
///
/// `source(position)` gives the expression that a value takes its result from, or null, and
/// `settle(position, Result const*)` makes the value's result from that expression's, if there is one.
template <class Result, class Source, class Settle, class Rule>
class Tabulation : public Walk<Tabulation<Result, Source, Settle, Rule>, Result> {
 public:
  Tabulation(Values const& values, Source source, Settle settle, Rule rule)
      : values_(values),
        source_(source),
        settle_(settle),
        rule_(rule),
        results_(values.size()),
        isSettled_(values.size()) {}

  /// The results in the order of the values.
  std::vector<Result> run() && {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (isSettled_[i]) continue;
      if (Expression const* const source = source_(i)) {
        auto const& [path, value] = values_.entry(i);
        Result const found = in_definition(path, origin_of(value), [&] { return this->walk(*source); });
        settle(i, &found);
      } else {
        settle(i, nullptr);
      }
    }
    return std::move(results_);
  }

  bool remembers(Expression const& e) { return e.weight() >= heavyWeight && e.isShared(); }

  std::optional<Result> known(Expression const& e) {
    if (!e.is<ValuePath>()) return std::nullopt;
    std::size_t const i = position(e);
    if (isSettled_[i]) return results_[i];
    return source_(i) ? std::nullopt : std::optional(settle(i, nullptr));
  }

  Expression const* definition(Expression const& e) {
    return e.is<ValuePath>() ? source_(position(e)) : nullptr;
  }

  Result combine(Expression const& e, std::span<Result> operands) {
    return e.is<ValuePath>() ? settle(position(e), operands.data()) : rule_(e, operands);
  }

 private:
  std::size_t position(Expression const& path) const { return position_of(values_, path.get<ValuePath>()); }

  Result const& settle(std::size_t i, Result const* found) {
    isSettled_[i] = true;
    return results_[i] = settle_(i, found);
  }

  Values const& values_;
  Source source_;
  Settle settle_;
  Rule rule_;
  std::vector<Result> results_;
  std::vector<bool> isSettled_;
};

template <class Result, class Source, class Settle, class Rule>
std::vector<Result> tabulate(Values const& values, Source source, Settle settle, Rule rule) {
  return Tabulation<Result, Source, Settle, Rule>(values, source, settle, rule).run();
}

/// The function that looks a path up in such results.
template <class Result>
auto by_path(Values const& values, std::vector<Result> results) {
  return [values, table = std::make_shared<std::vector<Result> const>(std::move(results))](
             ValuePath const& path) { return (*table)[position_of(values, path)]; };
}

/// The positions of the values, each after those that its `typing_expression` uses.
std::vector<std::size_t> dependency_order(Values const& values);

}  // namespace mf::core
