/*
 * Calls the compiled entry points of a system and turns their raw results into vectors. Inputs are
 * copied into an evaluator made for the call, and the result goes to a container allocated for the
 * method. The container is filled with a marker byte before the call, so that the reader can tell
 * which elements the method wrote. Patterns need two calls, because the number of entries is known
 * only after the first.
 */
#include "support/record_caller.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "method/input_info.hpp"
#include "solver/evaluator.hpp"

namespace test {
namespace {

using corvanta::compiler::core::is_real_input;
using corvanta::compiler::core::method_name;

constexpr std::byte sentinel{0xA5};

template <class T>
void fill_with_sentinel(std::span<T> elements) {
  std::ranges::fill(std::as_writable_bytes(elements), sentinel);
}

// An element counts as unwritten if all its bytes still hold the marker, such as 8 of 8 in a
// double; one changed byte is enough to pass. An unwritten element fails the test and is returned
// as zero, so the positions of the others do not shift.
template <class To, class T>
std::vector<To> written_elements(std::span<T> elements, TvDsMethodId id) {
  std::vector<To> written;
  for (T const& element : elements) {
    auto const bytes = std::as_bytes(std::span(&element, 1));
    bool const isWritten = std::ranges::count(bytes, sentinel) != std::ssize(bytes);
    EXPECT_TRUE(isWritten) << "element " << written.size() << " of " << method_name(id);
    written.push_back(isWritten ? static_cast<To>(element) : To());
  }
  return written;
}

example::Evaluator evaluator_at(TvDynamicSystem const& system, MethodInputs const& inputs) {
  example::Evaluator evaluator(system);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    auto const id = static_cast<TvDynamicSystemInputId>(k);
    // This check has to come before the copy, which does not look at the length of its
    // destination.
    if (inputs[k].size() > evaluator.input().vectors[k].count) {
      throw std::length_error("Input " + std::to_string(k) + " is longer than the record says.");
    }
    if (is_real_input(id)) {
      std::ranges::copy(inputs[k], evaluator.reals(id).begin());
    } else {
      // The cast cuts off a fraction: 2.9 becomes 2.
      std::ranges::transform(inputs[k], evaluator.integers(id).begin(),
                             [](double item) { return static_cast<std::int64_t>(item); });
    }
  }
  return evaluator;
}

void call(TvDynamicSystem const& system, TvDsMethodId id, MethodInputs const& inputs,
          example::Result const& result) {
  // The temporary evaluator lives until the end of the full expression, so the pointer to its
  // input is valid during the call. A status other than 0 fails the test but does not stop it.
  EXPECT_EQ(system.methods[id](&system, &evaluator_at(system, inputs).input(), result.container()), 0);
}

std::vector<double> values(TvDynamicSystem const& system, TvDsMethodId id, MethodInputs const& inputs) {
  example::Result const result(system, id);
  // The element type comes from the span, so one body serves all three kinds, and the marker
  // covers the real bytes of each element.
  auto const compute = [&](auto elements) {
    fill_with_sentinel(elements);
    call(system, id, inputs, result);
    return written_elements<double>(elements, id);
  };
  switch (result.kind()) {
    case TV_DS_RESULT_INT: return compute(result.integers());
    case TV_DS_RESULT_BOOL: return compute(result.flags());
    default: return compute(result.reals());
  }
}

SparseMatrixPOD pattern(TvDynamicSystem const& system, TvDsMethodId id) {
  example::Result const result(system, id);
  QbSparsityPattern& pattern = result.pattern();
  std::size_t const allocatedColumns = pattern.numColumns;
  // Compressed columns have one more offset than columns, and the last offset is the number of
  // entries.
  std::span const jc(pattern.jc, allocatedColumns + 1);

  // Only a first call tells how many entries there are.
  call(system, id, {}, result);
  std::span const ir(pattern.ir, jc.back());
  // The span `ir` took its length from `jc.back()` above, so the offsets can be overwritten only
  // now. The second call must write everything again, the sizes included.
  fill_with_sentinel(jc);
  fill_with_sentinel(ir);
  pattern.numColumns = pattern.numRows = SIZE_MAX;
  call(system, id, {}, result);

  EXPECT_EQ(pattern.numColumns, allocatedColumns) << method_name(id);
  return {pattern.numColumns, pattern.numRows, written_elements<std::int32_t>(jc, id),
          written_elements<std::int32_t>(ir, id)};
}

}  // namespace

// Each call makes its own container and evaluator, so callers on several threads share nothing but
// the system.
MethodCaller record_caller(TvDynamicSystem const& system) {
  return {[&system](TvDsMethodId id, MethodInputs const& inputs) { return values(system, id, inputs); },
          [&system](TvDsMethodId id) { return pattern(system, id); }};
}

}  // namespace test
