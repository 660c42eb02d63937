/*
 * Prints the array nodes of an expression as source text: ranges, filled arrays, joins, changes of
 * shape, conversions and reductions. Nodes without operands give a string at once. The others
 * first await the text of their operands and then wrap it in a call or braces, with sizes,
 * dimensions and types taken from the node. The context passes through all of these and holds the
 * temporaries that `print_join` uses.
 */
#include "codegen/printers.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::Reduction;

/// The language's name of a ground type. Whatever is not one of the three others counts as a double.
std::string type_name(lang::core::type::Id id) {
  using enum lang::core::type::Id;
  switch (id) {
    case boolean: return "boolean";
    case int32: return "int32";
    case uint32: return "uint32";
    default: return "double";
  }
}

// The first extent is read without a test, so `size` needs at least one dimension. Extents 2 and 3
// give "2, 3".
std::string dimensions(lang::core::ArraySize const& size) {
  std::string text = std::to_string(size(0));
  for (std::size_t k = 1; k < size.size(); ++k) text += ", " + std::to_string(size(k));
  return text;
}

std::string function_name(Reduction kind) {
  switch (kind) {
    case Reduction::sum: return "sum";
    case Reduction::product: return "prod";
    case Reduction::any: return "any";
    case Reduction::min: return "min";
    case Reduction::max: return "max";
    default: return "all";
  }
}

}  // namespace

std::string print_colon(lang::core::Colon const& node) {
  // `stop` is exclusive, while the printed range includes its end: start 0, step 1 and stop 5 give
  // "colon(0, 1, 4)' ", where the quote transposes the row into a column. Zero is written as -1
  // directly, so no subtraction can wrap below it.
  std::string const last = node.stop == 0 ? "-1" : std::to_string(node.stop - 1);
  return "colon(" + std::to_string(node.start) + ", " + std::to_string(node.step) + ", " + last + ")' ";
}

std::string print_eye(lang::core::Eye const& node) {
  return "eye(" + dimensions(node.size) + ",\"" + type_name(node.type) + "\")";
}

std::string print_uniform_array(lang::core::UniformArray const& node) {
  // The outer parentheses keep the product together when the text becomes an operand of a larger
  // expression.
  return "(" + print_constant(node.value) + ".* ones(" + dimensions(node.size) + "))";
}

Text print_cat(PrintContext& context, mf::core::Concatenate const& node) {
  std::string const parts = co_await print_list(context, node.operands);
  // The node counts dimensions from 0 and the printed language from 1, so dimension 0 prints as
  // "cat(1, ...)".
  co_return "cat(" + std::to_string(node.dimension + 1) + ", " + parts + ")";
}

namespace {

Text print_braced(PrintContext& context, Expression const& join) {
  std::string const parts = co_await print_list(context, join.operands());
  co_return "{" + parts + "}";
}

}  // namespace

Text print_join(PrintContext& context, Expression const& join) {
  // This is no coroutine: it returns the task of `memoized`, and the lambda refers to the caller's
  // `context` and `join`, which must outlive that task.
  return memoized(context, context.expressionTemporaries, join,
                  [&context, &join] { return print_braced(context, join); });
}

Text print_reshape(PrintContext& context, mf::core::Reshape const& node) {
  std::string const operand = co_await print_expression(context, node.operand());
  co_return "reshape(" + operand + ", [" + dimensions(node.size) + "])";
}

Text print_repmat(PrintContext& context, mf::core::Repmat const& node) {
  std::string const operand = co_await print_expression(context, node.operand());
  co_return "repmat(" + operand + ", " + dimensions(node.counts) + ")";
}

Text print_conversion(PrintContext& context, mf::core::Conversion const& node) {
  std::string const operand = co_await print_expression(context, node.operand());
  co_return type_name(node.type) + "(" + operand + ")";
}

Text print_reduction(PrintContext& context, mf::core::Accum const& node) {
  // In "min" and "max" the second argument is another array to compare with, so an empty one must
  // hold its place before the dimension. With operand x and dimension 1, a sum prints "sum((x),
  // 1)" and a minimum "min((x),[], 1)".
  bool const isExtremum = node.kind == Reduction::min || node.kind == Reduction::max;
  std::string const operand = co_await print_expression(context, node.operand());
  co_return function_name(node.kind) + "((" + operand + (isExtremum ? "),[], " : "), ") +
      std::to_string(node.dimension) + ")";
}

Text print_extrema(PrintContext& context, mf::core::Extrema const& node) {
  // The operand's text appears twice in the result, hence `print_repeatable` and not
  // `print_expression`. Comparing with the extremum finds every position where it occurs: for the
  // row 3, 1, 1 and the minimum along dimension 2, these are 2 and 3.
  std::string const operand = co_await print_repeatable(context, node.operand());
  std::string const function = node.kind == lang::core::Extremum::min ? "min" : "max";
  co_return "find((" + operand + ") == " + function + "(" + operand + ", [], " +
      std::to_string(node.dimension) + "))";
}

}  // namespace corvanta::compiler::core
