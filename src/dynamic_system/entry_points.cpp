/*
 * Connects the uniform method and allocator pointers of a record to the functions compiled for its
 * block. A template is instantiated for each method id, and install copies the resulting tables
 * into the record. A caller first gets a container from the allocator of a method and then passes
 * it to that method as the output. The method unpacks the container into raw pointers, and call
 * runs the compiled function on them, turning reported errors into one exception.
 */
#include "dynamic_system/entry_points.hpp"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvanta_ds/messages.hpp"
#include "dynamic_system/wrapper.hpp"
#include "engine/method_name.hpp"
#include "method/error_sink.hpp"
#include "method/input_info.hpp"
#include "qbf/exception.hpp"

namespace corvanta::compiler::core {
namespace {

using Errors = std::vector<qbf::MessageException>;

// Gathers all the reports of one call as causes of a single exception, in the order in which they
// were reported.
[[noreturn, gnu::cold]] void throw_reported(Errors const& errors) {
  qbf::MessageException exception(ds::ZENTAKFunctionError());
  for (auto const& error : errors) exception.addCause(error);
  throw exception;
}

// Out of line, so that the entry points are a few instructions each.
[[gnu::noinline]] int call(exec::core::CompiledModules::Fcn const& function, TvDynamicSystem const& record,
                           TvDynamicSystemInput const& input, void* result) {
  Errors errors;
  ErrorSink const sink{&errors};

  // The inputs, the constant table if there is one, and the sink.
  std::array<void const*, TV_DS_NUM_INPUTS + 2> arguments;
  fill_const_value(arguments.data(), input);
  // The table takes a slot only if there is one, so the sink sits at TV_DS_NUM_INPUTS without it
  // and one further with it. Compiled code must read its arguments by the same rule.
  std::size_t next = TV_DS_NUM_INPUTS;
  if (record.largeConstantData) arguments[next++] = record.largeConstantData;
  arguments[next] = &sink;

  function(result, arguments.data());
  // Reports are thrown only after the function has returned, so the result may be partly written
  // by then. The return value is 0 whenever there is one.
  if (!errors.empty()) throw_reported(errors);
  return 0;
}

template <TvDsResultKind kind>
using VectorOf = std::conditional_t<kind == TV_DS_RESULT_REAL, QbRealVector,
                                    std::conditional_t<kind == TV_DS_RESULT_INT, QbIntVector, QbBoolVector>>;

// The cast of `output` is unchecked: it must be a container of the kind that the allocator for the
// same id creates.
template <TvDsMethodId id>
int call_compiled_method(TvDynamicSystem const* record, TvDynamicSystemInput const* input, void* output) {
  auto const& function = Wrapper::of(record).methodFunctions[id];
  constexpr TvDsResultKind kind = torvik_engine::result_kind(id);
  if constexpr (kind == TV_DS_RESULT_PATTERN) {
    auto& pattern = *static_cast<QbSparsityPattern*>(output);
    // The order must be that of the tuple's members, which create_pattern reads by position. The
    // two counts go by address because the compiled method writes them.
    std::array<void*, 4> members{&pattern.numColumns, &pattern.numRows, pattern.jc, pattern.ir};
    return call(function, *record, *input, members.data());
  } else {
    return call(function, *record, *input, static_cast<VectorOf<kind>*>(output)->data);
  }
}

template <TvDsMethodId id>
void* allocate_method_output(TvDynamicSystem const* record, QbAllocator* allocator) {
  return create_output_for_type(allocator, Wrapper::of(record).methodTypes[id]);
}

// The ids run from 0 to TV_DS_NUM_METHODS - 1, so entry k of each table serves the method whose id
// is k. The tables are constants shared by all records.
template <int... ids>
void install(TvDynamicSystem& record, std::integer_sequence<int, ids...>) {
  static constexpr PerMethod<TvMethodFcn> methods{call_compiled_method<static_cast<TvDsMethodId>(ids)>...};
  static constexpr PerMethod<TvAllocatorFcn> allocators{
      allocate_method_output<static_cast<TvDsMethodId>(ids)>...};
  std::ranges::copy(methods, record.methods);
  std::ranges::copy(allocators, record.allocators);
}

void* create_vector(QbAllocator* allocator, lang::core::ArrayType const& type) {
  using lang::core::type::Id;
  std::size_t const count = type.size().numElements();
  switch (type.base()) {
    case Id::boolean: return qb_create_bool_vector(count, allocator);
    case Id::int32: return qb_create_int_vector(count, allocator);
    case Id::uint32: return nullptr;
    case Id::real: return qb_create_real_vector(count, allocator);
  }
  qbf::throw_bad_visit();
}

void* create_pattern(QbAllocator* allocator, lang::core::Types const& members) {
  enum Member { columns, rows, jc, ir };
  auto const length = [&](Member m) {
    return members.at(m).get<lang::core::ArrayType>().size().numElements();
  };
  // The type does not tell the number of rows; the method writes it.
  return qb_create_sparsity_pattern(length(ir), 0, length(jc) - 1, allocator);
}

}  // namespace

void install_entry_points(TvDynamicSystem& record) {
  install(record, std::make_integer_sequence<int, TV_DS_NUM_METHODS>());
}

void* create_output_for_type(QbAllocator* allocator, lang::core::Type const& type) {
  using lang::core::TypeKind;
  switch (type.id()) {
    case TypeKind::tuple: return create_pattern(allocator, type.members());
    case TypeKind::scalar: return nullptr;
    case TypeKind::array: return create_vector(allocator, type.get<lang::core::ArrayType>());
  }
  qbf::throw_invalid_visit();
}

}  // namespace corvanta::compiler::core
