#include "codegen/printers.hpp"

// Expressions count positions from 0, and the language from 1.
namespace corvanta::compiler::core {
namespace {

std::string print_index_offset(PrintContext& context, Expression const& index) {
  if (context.exprType(index).isArray()) return "(" + print_temporary(context, index) + "(:) +1)";
  return "(" + print_expression(context, index) + " + 1)";
}

std::string print_indices(PrintContext& context, std::span<Expression const> indices,
                          std::string_view separator) {
  std::string text;
  for (Expression const& index : indices) {
    if (!text.empty()) text += separator;
    text += print_index_offset(context, index);
  }
  return text;
}

/// Whether one of the two is a row and the other a column. The language then shapes the result like the
/// object, where the model shapes it like the index.
bool are_crossed_vectors(lang::core::Type const& object, lang::core::Type const& index) {
  if (!object.isArray() || !index.isArray()) return false;
  return (object.size().m() == 1 && index.size().n() == 1) ||
         (object.size().n() == 1 && index.size().m() == 1);
}

}  // namespace

std::string print_block_index(PrintContext& context, mf::core::BlockIndex const& node) {
  std::string text = print_temporary(context, node.object());
  text += "(" + print_expression(context, node.index()) + "+1)";
  lang::core::Type const index = context.exprType(node.index());
  return are_crossed_vectors(context.exprType(node.object()), index) ? reshaped(text, index.size()) : text;
}

std::string print_array_index(PrintContext& context, mf::core::ArrayIndex const& node) {
  std::string text = print_temporary(context, node.object());
  text += "(" + print_indices(context, node.indices(), ",") + ")";
  lang::core::Type const type = context.exprType(node);
  return type.isArray() ? reshaped(text, type.size()) : text;
}

std::string print_scalar_index(PrintContext& context, mf::core::ScalarIndex const& node) {
  std::string const object = print_temporary(context, node.object());
  return object + "([" + print_indices(context, node.indices(), ", ") + "])";
}

std::string print_extract(PrintContext& context, mf::core::Extract const& node) {
  return "(" + print_expression(context, node.operand()) + "{" + std::to_string(node.position) + "})";
}

}  // namespace corvanta::compiler::core
