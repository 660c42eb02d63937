#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/dynamic_system.h"

namespace example {

/// Owns the container for the result of one method.
class Result {
 public:
  /// Gets it from the method's allocator. Throws `std::bad_alloc` if that has none.
  Result(TvDynamicSystem const& system, TvDsMethodId id);

  /// What the method's entry point takes.
  void* container() const { return container_.get(); }
  TvDsResultKind kind() const { return container_.get_deleter().kind; }

  /// Each of these throws `std::logic_error` for a result of another kind.
  std::span<double> reals() const;
  std::span<std::int32_t> integers() const;
  std::span<bool> flags() const;
  QbSparsityPattern& pattern() const;

 private:
  struct Destroy {
    void operator()(void* container) const;
    TvDsResultKind kind;
  };
  void* containerOf(TvDsResultKind expected) const;

  std::unique_ptr<void, Destroy> container_;
};

/// Views the results of a matrix method and of its pattern method.
struct SparseMatrix {
  /// Calls `visit(row, column, value)` for each stored entry, in their order.
  template <class Visitor>
  void forEach(Visitor visit) const {
    for (std::size_t column = 0; column < pattern.numColumns; ++column) {
      for (std::int32_t k = pattern.jc[column]; k < pattern.jc[column + 1]; ++k) {
        visit(static_cast<std::size_t>(pattern.ir[k]), column, entries[k]);
      }
    }
  }

  QbSparsityPattern const& pattern;
  std::span<double const> entries;
};

/// The values of the top system's parameters, class by class, in the order of their declaration.
struct Parameters {
  std::vector<std::int32_t> logical;
  std::vector<std::int32_t> integer;
  std::vector<std::int32_t> index;
  std::vector<double> real;
};

/// A number as an error message shows it: to six digits.
std::string number_text(double value);

/// The classes of asserts, each with its method and its table in the record.
enum class AssertClass { parameter, initial, dynamic };

/// Works with a compiled system as an engine does: it keeps the 20 inputs, and calls methods on them.
///
/// Only the first call of a method allocates. One object serves one thread; several may share a system, which
/// must outlive them. What a method throws passes through.
class Evaluator {
 public:
  /// Every input has its size, and is zero.
  explicit Evaluator(TvDynamicSystem const& system);

  TvDynamicSystem const& system() const { return *system_; }
  TvDynamicSystemInput const& input() const { return input_; }

  /// The elements of an input; none if they are of the other type.
  std::span<double> reals(TvDynamicSystemInputId id) { return reals_[id]; }
  std::span<std::int32_t> integers(TvDynamicSystemInputId id) { return integers_[id]; }
  std::span<double> states() { return reals(TV_DS_INPUT_STATES); }
  std::span<double> inputs() { return reals(TV_DS_INPUT_INPUTS); }
  double& time() { return reals(TV_DS_INPUT_TIME).front(); }

  /// Hands the parameters down to every instance, computes the derived ones and checks the parameter asserts.
  void setParameters(Parameters parameters);
  /// Sets the parameters, and brings everything else but the inputs to the start of a simulation.
  void start(Parameters parameters = {}, double startTime = 0);
  /// Whether `start` has been called. Before it, the states, the discrete values and the parameters of the
  /// instances are zeros that no model gave them.
  bool started() const { return started_; }
  /// Recomputes modes and caches until they agree with each other, and tells whether that changed any. Throws
  /// if they never do.
  bool updateModes();
  /// Throws a `std::runtime_error` that names the first assert of the class that fails, with its message, its
  /// origin and the time. An assert that the model marks as a warning stops nothing.
  void checkAsserts(AssertClass asserts);
  /// The delay time of each delayed value, as TAU gives it now: one for each element of input 10.
  std::vector<double> delayTimes();
  /// The delayed values that the history gives at `time`: DELAY_HISTORY with the time set to `time - TAU`.
  /// The time is as it was afterwards.
  std::vector<double> history(double time);

  /// Calls a method. The result stays until the next call of the same method.
  Result const& call(TvDsMethodId id);
  /// Calls a matrix method; its pattern method only the first time, as a pattern never changes.
  SparseMatrix matrix(TvDsMethodId id, TvDsMethodId patternId);

 private:
  bool store(TvDsMethodId method, TvDynamicSystemInputId destination);

  TvDynamicSystem const* system_;
  std::array<std::vector<double>, TV_DS_NUM_INPUTS> reals_;
  std::array<std::vector<std::int32_t>, TV_DS_NUM_INPUTS> integers_;
  TvDynamicSystemInput input_{};
  std::array<std::optional<Result>, TV_DS_NUM_METHODS> results_;
  bool started_ = false;
};

}  // namespace example
