#include "exec/routines.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "exec/module_compiler.hpp"
#include "exec/runtime.hpp"
#include "lang/kernels.hpp"

namespace exec::core {
namespace {

using lang::core::Type;
using lang::core::Types;

template <class T = double>
T const* argument(void const* arguments, std::size_t i) {
  return static_cast<T const*>(static_cast<void const* const*>(arguments)[i]);
}

/// The `count` elements that start at a byte of a routine's result.
Elements elements_at(Operand byte, std::size_t count, Storage storage = Storage::real) {
  return {{byte.area, byte.number, storage, byte.index / size_of(storage)}, count};
}

Elements elements_at(Operand byte, Type const& type) {
  return elements_at(byte, element_count(type), storage_of(type.base()));
}

/// The bytes of a scalar or an array, up to where the next may start.
std::size_t padded_size(Type const& type) {
  std::size_t const bytes = element_count(type) * size_of(storage_of(type.base()));
  return (bytes + sizeof(double) - 1) / sizeof(double) * sizeof(double);
}

/// Calls `leaf` for each scalar and array within `types`, and returns the number of types that it has met.
template <class F>
std::size_t for_each_leaf(std::span<Type const> types, F const& leaf) {
  std::size_t count = types.size();
  for (Type const& type : types) {
    if (type.isTuple()) {
      count += for_each_leaf(type.members(), leaf);
    } else {
      leaf(type);
    }
  }
  return count;
}

/// The array of pointers to things of `types`. It and those of the tuples within are laid out from `space`
/// on, which is moved past them; `nextLeaf` gives the address of each scalar and array.
template <class F>
void** link(std::span<Type const> types, void**& space, F const& nextLeaf) {
  void** const pointers = std::exchange(space, space + types.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    pointers[i] = types[i].isTuple() ? link(types[i].members(), space, nextLeaf) : nextLeaf(types[i]);
  }
  return pointers;
}

/// The program that `function` runs, if it is one of ours and gives a scalar or an array.
Executable const* compiled_program(lang::core::ExternalFunctionInstance const& function) {
  auto const* const compiled = function.function().target<CompiledModules::Fcn>();
  if (!compiled || compiled->entry != execute) return nullptr;
  auto const* const executable = static_cast<Executable const*>(compiled->context);
  return executable->resources->resultIsTuple ? nullptr : executable;
}

/// Where `elements` lie as doubles in memory that no step writes, if they do.
std::optional<Operand> fixed_reals(Elements const& elements) {
  Area const area = elements[0].area;
  bool const isFixed = area == Area::constant || area == Area::argument || area == Area::table;
  if (!isFixed || !elements.isContiguous() || elements[0].storage != Storage::real) return std::nullopt;
  return elements[0];
}

/// The steps of a lookup in one axis, if its arrays allow them.
std::optional<Elements> look_up_by_steps(Graph& graph, LookupQueries const& axis, Elements const& values,
                                         std::size_t count) {
  std::optional<Operand> const grid = fixed_reals(axis.grid);
  std::optional<Operand> const table = fixed_reals(values);
  if (!grid || !table || axis.grid.size() > UINT32_MAX) return std::nullopt;
  TableLookup const lookup{*grid, *table, static_cast<std::uint32_t>(axis.grid.size()), axis.slope};
  return Elements::generate(count,
                            [&](std::size_t i) { return graph.lookUp(lookup, axis.queries.spread(i)); });
}

}  // namespace

double table_value(double query, double const* grid, double const* values, std::size_t size) noexcept {
  return lang::core::lookup({grid, size, query, false}, values);
}

double table_slope(double query, double const* grid, double const* values, std::size_t size) noexcept {
  return lang::core::lookup({grid, size, query, true}, values);
}

Elements invert(Graph& graph, Elements const& matrix, std::size_t rows, std::size_t columns) {
  auto const routine = [rows, columns](void* result, void const* arguments) {
    auto* const inverse = static_cast<double*>(result);
    lang::core::invert(argument(arguments, 0), rows, columns, inverse, inverse + rows * columns);
  };
  std::size_t const doubles = matrix.size() + lang::core::inverse_work_size(rows, columns);
  return elements_at(graph.run(routine, {graph.inMemory(matrix, Storage::real)}, doubles * sizeof(double)),
                     matrix.size());
}

Elements look_up(Graph& graph, std::span<LookupQueries const> axes, Elements const& values,
                 std::size_t count) {
  if (axes.size() == 1) {
    if (std::optional<Elements> steps = look_up_by_steps(graph, axes[0], values, count)) return *steps;
  }
  struct Axis {
    std::size_t gridSize;
    std::size_t queryStride;
    bool slope;
  };
  std::vector<Axis> shapes;
  std::vector<Operand> addresses{graph.inMemory(values, Storage::real)};
  for (LookupQueries const& axis : axes) {
    shapes.push_back({axis.grid.size(), axis.queries.size() == 1 ? 0U : 1U, axis.slope});
    addresses.push_back(graph.inMemory(axis.grid, Storage::real));
    addresses.push_back(graph.inMemory(axis.queries, Storage::real));
  }
  auto const routine = [shapes, count](void* result, void const* arguments) {
    double const* const table = argument(arguments, 0);
    for (std::size_t i = 0; i < count; ++i) {
      auto const axis = [&](std::size_t k) {
        double const query = argument(arguments, 2 * k + 2)[i * shapes[k].queryStride];
        return lang::core::LookupAxis{argument(arguments, 2 * k + 1), shapes[k].gridSize, query,
                                      shapes[k].slope};
      };
      static_cast<double*>(result)[i] =
          shapes.size() == 1 ? lookup(axis(0), table) : lookup(axis(0), axis(1), table);
    }
  };
  return elements_at(graph.run(routine, std::move(addresses), count * sizeof(double)), count);
}

Elements pick(Graph& graph, Elements const& array, Elements const& positions) {
  Storage const storage = array.isContiguous() ? array[0].storage : Storage::real;
  std::size_t const count = positions.size();
  auto const routine = [count, size = size_of(storage)](void* result, void const* arguments) {
    for (std::size_t i = 0; i < count; ++i) {
      auto const position = static_cast<std::size_t>(argument(arguments, 1)[i]);
      std::memcpy(static_cast<std::byte*>(result) + i * size,
                  argument<std::byte>(arguments, 0) + position * size, size);
    }
  };
  std::vector addresses{graph.inMemory(array, storage), graph.inMemory(positions, Storage::real)};
  return elements_at(graph.run(routine, std::move(addresses), count * size_of(storage)), count, storage);
}

std::vector<Elements> call_external(Graph& graph, lang::core::ExternalFunctionInstance const& function,
                                    Types const& argumentTypes, std::span<Elements const> arguments) {
  std::span const returnType(&function.returnType(), 1);
  std::vector<Operand> addresses;
  std::size_t valueBytes = 0;
  std::size_t pointerCount = for_each_leaf(argumentTypes, [&](Type const& type) {
    addresses.push_back(graph.inMemory(arguments[addresses.size()], storage_of(type.base())));
  });
  pointerCount += for_each_leaf(returnType, [&](Type const& type) { valueBytes += padded_size(type); });

  // The routine's memory holds what the function returns, and then the arrays of pointers.
  auto const routine = [function, argumentTypes, valueBytes](void* memory, void const* leaves) {
    auto* value = static_cast<std::byte*>(memory);
    auto* space = reinterpret_cast<void**>(value + valueBytes);
    auto const* leaf = static_cast<void* const*>(leaves);
    void* const result = *link({&function.returnType(), 1}, space, [&](Type const& type) -> void* {
      return std::exchange(value, value + padded_size(type));
    });
    function.function()(result, link(argumentTypes, space, [&](Type const&) { return *leaf++; }));
  };
  Operand next = graph.runWhen(graph.literal(true), routine, std::move(addresses),
                               valueBytes + pointerCount * sizeof(void*));

  std::vector<Elements> results;
  for_each_leaf(returnType, [&](Type const& type) {
    results.push_back(elements_at(std::exchange(next, next + padded_size(type)), type));
  });
  return results;
}

Elements call_with_addresses(Graph& graph, lang::core::ExternalFunctionInstance const& function,
                             std::vector<Operand> addresses, std::shared_ptr<void const> instance) {
  Type const& type = function.returnType();
  Operand const result = graph.runWhen(graph.literal(true), function.function(), std::move(addresses),
                                       padded_size(type), compiled_program(function), std::move(instance));
  return elements_at(result, type);
}

}  // namespace exec::core
