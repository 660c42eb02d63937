#include "codegen/printers.hpp"

namespace corvanta::compiler::core {
namespace {

namespace op = lang::core::op;

/// What stands between the operands; empty for an operator that is not written that way.
std::string_view infix_symbol(op::Id id) {
  switch (id) {
    case op::Id::sum: return " + ";
    case op::Id::difference: return " - ";
    case op::Id::product: return " .* ";
    case op::Id::quotient: return " ./ ";
    case op::Id::less: return " < ";
    case op::Id::lessEqual: return " <= ";
    case op::Id::greater: return " > ";
    case op::Id::greaterEqual: return " >= ";
    case op::Id::equal: return " == ";
    case op::Id::notEqual: return " ~= ";
    case op::Id::logicalAnd: return " && ";
    case op::Id::logicalOr: return " || ";
    default: return {};
  }
}

/// What stands before the first operand.
std::string opening(PrintContext const& context, mf::core::Op const& node) {
  if (!infix_symbol(node.id).empty()) return "(";
  if (node.id == op::Id::logicalNot) return "(~ ";
  if (node.id == op::Id::inverse) {
    lang::core::Type const type = context.exprType(node.operands[0]);
    return type.isArray() && type.size().m() != type.size().n() ? "pinv(" : "inv(";
  }
  return std::string(op::info(node.id).name) + "(";
}

}  // namespace

Text print_operator(PrintContext& context, mf::core::Op const& node) {
  std::string_view const symbol = infix_symbol(node.id);
  std::string text = opening(context, node);
  std::string const operands = co_await print_list(context, node.operands, symbol.empty() ? ", " : symbol);
  text += operands;
  text += ')';
  co_return text;
}

}  // namespace corvanta::compiler::core
