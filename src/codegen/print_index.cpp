#include "codegen/printers.hpp"

// Expressions count positions from 0, and the language from 1.
namespace corvanta::compiler::core {
namespace {

Text print_index_offset(PrintContext& context, Expression const& index) {
  if (context.exprType(index).isArray()) {
    std::string const temporary = co_await print_temporary(context, index);
    co_return "(" + temporary + "(:) +1)";
  }
  std::string const text = co_await print_expression(context, index);
  co_return "(" + text + " + 1)";
}

Text print_indices(PrintContext& context, std::span<Expression const> indices, std::string_view separator) {
  std::string text;
  for (Expression const& index : indices) {
    if (!text.empty()) text += separator;
    std::string const offset = co_await print_index_offset(context, index);
    text += offset;
  }
  co_return text;
}

/// Whether one of the two is a row and the other a column. The language then shapes the result like the
/// object, where the model shapes it like the index.
bool are_crossed_vectors(lang::core::Type const& object, lang::core::Type const& index) {
  if (!object.isArray() || !index.isArray()) return false;
  return (object.size().m() == 1 && index.size().n() == 1) ||
         (object.size().n() == 1 && index.size().m() == 1);
}

}  // namespace

Text print_block_index(PrintContext& context, mf::core::BlockIndex const& node) {
  std::string text = co_await print_temporary(context, node.object());
  std::string const position = co_await print_expression(context, node.index());
  text += "(" + position + "+1)";
  lang::core::Type const index = context.exprType(node.index());
  co_return are_crossed_vectors(context.exprType(node.object()), index) ? reshaped(text, index.size()) : text;
}

Text print_array_index(PrintContext& context, mf::core::ArrayIndex const& node) {
  std::string text = co_await print_temporary(context, node.object());
  std::string const indices = co_await print_indices(context, node.indices(), ",");
  text += "(" + indices + ")";
  lang::core::Type const type = context.exprType(node);
  co_return type.isArray() ? reshaped(text, type.size()) : text;
}

Text print_scalar_index(PrintContext& context, mf::core::ScalarIndex const& node) {
  std::string const object = co_await print_temporary(context, node.object());
  std::string const indices = co_await print_indices(context, node.indices(), ", ");
  co_return object + "([" + indices + "])";
}

Text print_extract(PrintContext& context, mf::core::Extract const& node) {
  std::string const object = co_await print_expression(context, node.operand());
  co_return "(" + object + "{" + std::to_string(node.position) + "})";
}

}  // namespace corvanta::compiler::core
