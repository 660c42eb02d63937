/*
 * Runs the methods of a compiled system on input vectors kept here, and feeds results back as
 * inputs for further methods. A call fills a result container that is made once and then reused;
 * `store` copies such a result into an input and reports whether a bit changed, which is how the
 * loops over initial states, modes and caches see that values have settled. The system reaches the
 * inputs through pointers taken in the constructor, so later code must write elements in place and
 * not resize a vector. `start` fills the inputs in a fixed order, since a method sees what the
 * inputs hold at that moment.
 */
#include "solver/evaluator.hpp"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/method_name.hpp"

namespace example {
namespace {

// The cast from `void*` checks nothing, so the caller must have compared the kind first. The span
// views the container, and the next call of the same method writes over what it shows.
template <class Vector>
auto elements_of(void* container) {
  auto const& vector = *static_cast<Vector*>(container);
  return std::span(vector.data, vector.count);
}

QbIntVector view(std::vector<std::int32_t>& elements) { return {elements.size(), elements.data()}; }
QbRealVector view(std::vector<double>& elements) { return {elements.size(), elements.data()}; }

// Counts scalars, not ports: inputs of 3 x 1 and 2 x 2 give 3 + 4 = 7.
std::size_t input_element_count(TvDynamicSystem const& system) {
  std::size_t count = 0;
  for (auto const& input : std::span(system.inputs, system.numInputs)) count += input.rows * input.cols;
  return count;
}

/// Copies `from` to `to`, and tells whether that changed a bit.
template <class T>
bool assign(std::vector<T>& to, std::span<T> from) {
  // Must come before the comparison, which reads as many bytes from `to` as `from` has.
  if (from.size() != to.size()) throw std::length_error("A method disagrees with the size of its input.");
  // Bits are compared instead of values, so a NaN that stays the same counts as unchanged and
  // cannot keep a settling loop running, while going from 0.0 to -0.0 counts as a change.
  if (to.empty() || std::memcmp(to.data(), from.data(), from.size_bytes()) == 0) return false;
  std::ranges::copy(from, to.begin());
  return true;
}

/// "The initial assert 0 fails at t = 0: x must be positive (in tank, tank.mdl line 4)."
std::string failed_assert_text(char const* name, std::size_t index, TvAssertRecord const& record,
                               TvOriginRecord const* origins, double time) {
  std::string text = "The " + std::string(name) + " assert " + std::to_string(index) + " fails";
  if (std::string_view(name) != "parameter") text += " at t = " + number_text(time);
  if (record.message && *record.message) text += std::string(": ") + record.message;
  std::vector<std::string> where;
  if (record.object && *record.object) where.push_back("in " + std::string(record.object));
  if (record.originCount > 0) {
    TvOriginRecord const& origin = origins[record.firstOrigin];
    if (origin.kind != TV_ORIGIN_NULL) where.push_back(origin.file);
    // A located origin is not a null one, so the last entry is the file name just added and not
    // the object.
    if (origin.kind == TV_ORIGIN_LOCATED) where.back() += " line " + std::to_string(origin.beginLine);
  }
  for (std::size_t k = 0; k < where.size(); ++k) text += (k == 0 ? " (" : ", ") + where[k];
  return text + (where.empty() ? "." : ").");
}

}  // namespace

std::string number_text(double value) {
  std::ostringstream text;
  // Six significant digits, not decimals: 1234567 becomes 1.23457e+06, so two close times can read
  // the same in a message.
  text << std::setprecision(6) << value;
  return text.str();
}

// The kind travels in the deleter, where it selects the matching destroy function and also serves
// the checks of the accessors. If the allocator gives null, the throw frees nothing, as a
// `unique_ptr` does not call its deleter on null.
Result::Result(TvDynamicSystem const& system, TvDsMethodId id)
    : container_(system.allocators[id](&system, qb_default_allocator()), {torvik_engine::result_kind(id)}) {
  if (!container_) throw std::bad_alloc();
}

void Result::Destroy::operator()(void* container) const {
  // Must be the allocator that the constructor handed to the system, as the memory came from it.
  QbAllocator* const allocator = qb_default_allocator();
  switch (kind) {
    case TV_DS_RESULT_REAL: return qb_destroy_real_vector(static_cast<QbRealVector*>(container), allocator);
    case TV_DS_RESULT_INT: return qb_destroy_int_vector(static_cast<QbIntVector*>(container), allocator);
    case TV_DS_RESULT_BOOL: return qb_destroy_bool_vector(static_cast<QbBoolVector*>(container), allocator);
    case TV_DS_RESULT_PATTERN:
      return qb_destroy_sparsity_pattern(static_cast<QbSparsityPattern*>(container), allocator);
  }
}

void* Result::containerOf(TvDsResultKind expected) const {
  if (kind() != expected) throw std::logic_error("The method has a result of another kind.");
  return container();
}

std::span<double> Result::reals() const { return elements_of<QbRealVector>(containerOf(TV_DS_RESULT_REAL)); }

std::span<std::int32_t> Result::integers() const {
  return elements_of<QbIntVector>(containerOf(TV_DS_RESULT_INT));
}

std::span<bool> Result::flags() const { return elements_of<QbBoolVector>(containerOf(TV_DS_RESULT_BOOL)); }

QbSparsityPattern& Result::pattern() const {
  return *static_cast<QbSparsityPattern*>(containerOf(TV_DS_RESULT_PATTERN));
}

Evaluator::Evaluator(TvDynamicSystem const& system) : system_(&system) {
  auto const make = [&](auto& storage, int id, std::size_t count) {
    // Resizing fills with zeros, and comes before the pointer is taken because it may move the
    // elements.
    storage[id].resize(count);
    input_.vectors[id] = {count, storage[id].data()};
  };
  TvCounts const& counts = system.counts;
  make(integers_, TV_DS_INPUT_NON_REAL_DISCRETES, counts.numNonRealDiscreteElements);
  make(integers_, TV_DS_INPUT_MODES, counts.inputSize1);
  make(reals_, TV_DS_INPUT_TIME, 1);
  make(reals_, TV_DS_INPUT_INPUTS, input_element_count(system));
  make(reals_, TV_DS_INPUT_STATES, counts.numVariableElements);
  make(reals_, TV_DS_INPUT_REAL_DISCRETES, counts.numRealDiscreteElements);
  make(integers_, TV_DS_INPUT_SAMPLE_HITS, counts.inputSize7);
  make(reals_, TV_DS_INPUT_REAL_CACHES, counts.inputSize8);
  make(integers_, TV_DS_INPUT_NON_REAL_CACHES, counts.inputSize9);
  make(reals_, TV_DS_INPUT_DELAYED, counts.inputSize10);
  make(reals_, TV_DS_INPUT_START_TIME, 1);
  // Relies on the input ids of the parameter classes lying in the same order and spacing as the
  // class constants, so that adding `c` reaches the right one.
  for (int c : {TV_PARAMETER_LOGICAL, TV_PARAMETER_INTEGER, TV_PARAMETER_INDEX}) {
    make(integers_, TV_DS_INPUT_LOGICAL_PARAMETERS + c, counts.numParameterElements[c]);
    make(integers_, TV_DS_INPUT_LOGICAL_DERIVED + c, counts.numDerivedParameterElements[c]);
  }
  make(reals_, TV_DS_INPUT_REAL_PARAMETERS, counts.numParameterElements[TV_PARAMETER_REAL]);
  make(reals_, TV_DS_INPUT_REAL_DERIVED, counts.numDerivedParameterElements[TV_PARAMETER_REAL]);
}

void Evaluator::setParameters(Parameters parameters) {
  TvParameterBundle const top{view(parameters.logical), view(parameters.integer), view(parameters.index),
                              view(parameters.real)};
  // These views point into the input storage itself, so the mapping writes the instances'
  // parameters straight into the inputs.
  TvParameterBundle all{
      view(integers_[TV_DS_INPUT_LOGICAL_PARAMETERS]), view(integers_[TV_DS_INPUT_INTEGER_PARAMETERS]),
      view(integers_[TV_DS_INPUT_INDEX_PARAMETERS]), view(reals_[TV_DS_INPUT_REAL_PARAMETERS])};
  system_->mapRuntimeParametersFcn(system_, &top.logical, &top.integer, &top.index, &top.real, &all.logical,
                                   &all.integer, &all.index, &all.real);
  // Each class becomes an input before the next is computed: derived reals see the new derived
  // indices, but derived logicals would see the old reals.
  store(TV_DS_METHOD_DERIVED_LOGICAL, TV_DS_INPUT_LOGICAL_DERIVED);
  store(TV_DS_METHOD_DERIVED_INTEGER, TV_DS_INPUT_INTEGER_DERIVED);
  store(TV_DS_METHOD_DERIVED_INDEX, TV_DS_INPUT_INDEX_DERIVED);
  store(TV_DS_METHOD_DERIVED_REAL, TV_DS_INPUT_REAL_DERIVED);
  checkAsserts(AssertClass::parameter);
}

void Evaluator::start(Parameters parameters, double startTime) {
  // Set first, because the methods below and the text of a failed assert read the time.
  time() = reals(TV_DS_INPUT_START_TIME).front() = startTime;
  setParameters(std::move(parameters));
  store(TV_DS_METHOD_D_INITIAL_NON_REAL, TV_DS_INPUT_NON_REAL_DISCRETES);
  store(TV_DS_METHOD_D_INITIAL_REAL, TV_DS_INPUT_REAL_DISCRETES);
  // An initial value may read other states, as they stand in the input; their chains have no cycles.
  for (std::size_t round = 0; round <= reals_[TV_DS_INPUT_STATES].size(); ++round) {
    // With x0 = 1 and x1 = 2 x0, starting from zeros, the rounds give (1, 0), then (1, 2), then no
    // change, which ends the loop: one round more than there are states.
    if (!store(TV_DS_METHOD_X_INITIAL, TV_DS_INPUT_STATES)) break;
  }
  std::ranges::copy(history(startTime), reals_[TV_DS_INPUT_DELAYED].begin());
  updateModes();
  started_ = true;
}

bool Evaluator::updateModes() {
  // One may rest on another, but each round settles at least one more.
  TvCounts const& counts = system_->counts;
  bool any = false;
  // With two modes and one cache the bound allows four rounds: three that change something and one
  // that confirms the rest. Without any of them, one round runs and the answer is false.
  for (std::size_t round = 0; round <= counts.inputSize1 + counts.inputSize8 + counts.inputSize9; ++round) {
    bool changed = store(TV_DS_METHOD_MODE, TV_DS_INPUT_MODES);
    // `|=` evaluates its right side even if `changed` is already true; `||` would skip the caches
    // after a change of mode.
    changed |= store(TV_DS_METHOD_CACHE_REAL, TV_DS_INPUT_REAL_CACHES);
    changed |= store(TV_DS_METHOD_CACHE_NON_REAL, TV_DS_INPUT_NON_REAL_CACHES);
    if (!changed) return any;
    any = true;
  }
  throw std::runtime_error("The modes do not settle.");
}

void Evaluator::checkAsserts(AssertClass asserts) {
  struct Table {
    TvDsMethodId method;
    TvAssertRecord const* records;
    TvOriginRecord const* origins;
    char const* name;
  };
  TvDynamicSystem const& s = *system_;
  Table const table =
      asserts == AssertClass::parameter
          ? Table{TV_DS_METHOD_ASSERT_PARAMETER, s.parameterAsserts, s.parameterAssertOrigins, "parameter"}
      : asserts == AssertClass::initial
          ? Table{TV_DS_METHOD_ASSERT_INITIAL, s.initialAsserts, s.initialAssertOrigins, "initial"}
          : Table{TV_DS_METHOD_ASSERT_DYNAMIC, s.dynamicAsserts, s.dynamicAssertOrigins, "dynamic"};
  std::span<std::int32_t const> const holds = call(table.method).integers();
  for (std::size_t i = 0; i < holds.size(); ++i) {
    // Records and results share the index `i`, so the table must have a record for each element
    // that the method returns.
    if (holds[i] != 0 || table.records[i].typeFlag) continue;
    throw std::runtime_error(failed_assert_text(table.name, i, table.records[i], table.origins, time()));
  }
}

std::vector<double> Evaluator::delayTimes() {
  std::span<double const> const taus = call(TV_DS_METHOD_TAU).reals();
  std::size_t const count = reals_[TV_DS_INPUT_DELAYED].size();
  // Copied, since the span would change with the next call of TAU. Without delayed values and
  // delay times this returns an empty vector.
  if (taus.size() == count) return {taus.begin(), taus.end()};
  // A delayed array value with one delay time has fewer; so far only one such value is understood.
  if (taus.size() == 1) return std::vector<double>(count, taus.front());
  throw std::invalid_argument("The delay times do not say which delayed value each belongs to.");
}

std::vector<double> Evaluator::history(double time) {
  // Read before the loop moves the time, so the delays are those at the current input time, not at
  // the argument `time`.
  std::vector<double> const taus = delayTimes();
  std::vector<double> values(taus.size());
  double const now = this->time();
  // The history is an expression of time: each delayed value asks it about its own moment in the past.
  for (std::size_t i = 0; i < values.size(); ++i) {
    // For `time` 5 and delays 1 and 2, the method runs at 4 and at 3; element 0 is kept from the
    // first run and element 1 from the second.
    this->time() = time - taus[i];
    values[i] = call(TV_DS_METHOD_DELAY_HISTORY).reals()[i];
  }
  this->time() = now;
  return values;
}

Result const& Evaluator::call(TvDsMethodId id) {
  std::optional<Result>& result = results_[id];
  // Later calls reuse this container, so a reference returned earlier stays valid but shows the
  // newest values.
  if (!result) result.emplace(*system_, id);
  system_->methods[id](system_, &input_, result->container());
  return *result;
}

SparseMatrix Evaluator::matrix(TvDsMethodId id, TvDsMethodId patternId) {
  Result const& pattern = results_[patternId] ? *results_[patternId] : call(patternId);
  // Holds a reference and a span, not copies: another call with the same `id` changes the entries
  // of a matrix obtained before.
  return {pattern.pattern(), call(id).reals()};
}

/// Makes the result of a method an input, and tells whether that input changed.
bool Evaluator::store(TvDsMethodId method, TvDynamicSystemInputId destination) {
  Result const& result = call(method);
  // Flags or a pattern end up in `integers()`, which throws for them. A destination of the other
  // element type has an empty vector here, so `assign` throws unless the result is empty too.
  return result.kind() == TV_DS_RESULT_REAL ? assign(reals_[destination], result.reals())
                                            : assign(integers_[destination], result.integers());
}

}  // namespace example
