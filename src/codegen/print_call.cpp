#include <vector>

#include "codegen/printers.hpp"
#include "qbf/text.hpp"

namespace corvanta::compiler::core {
namespace {

/// Sets `texts` to the texts of `expressions` in their order, printed from the last to the first.
Text print_backwards(PrintContext& context, std::span<Expression const> expressions,
                     std::vector<std::string>& texts) {
  texts.resize(expressions.size());
  for (std::size_t i = texts.size(); i-- > 0;) texts[i] = co_await print_expression(context, expressions[i]);
  co_return std::string();
}

/// The arguments are a grid per axis, the values, and a query per axis.
///
/// The builder refuses an output that holds a table itself or through its intermediates, but not through
/// its modes: where the function has no parameter m, a mode is written out in full, table and all.
Text print_lookup(PrintContext& context, std::span<Expression const> arguments, std::size_t axes) {
  if (arguments.size() < 2 * axes + 1) throw_cannot_generate_internal();
  std::vector<std::string> table;
  co_await print_backwards(context, arguments.first(axes + 1), table);
  std::string const grids = axes == 1 ? table[0] : "{" + table[0] + ", " + table[1] + "}";
  std::string const interpolant = new_temporary(
      context.definitions, "griddedInterpolant(" + grids + ", " + table.back() + R"(, "linear", "linear"))");

  std::vector<std::string> queries;
  co_await print_backwards(context, arguments.subspan(axes + 1, axes), queries);
  context.definitionOrder.insert(interpolant);
  co_return interpolant + "(" + (axes == 1 ? queries[0] : queries[0] + ", " + queries[1]) + ")";
}

/// `text` without the group of braces at its end; without its last character if that is no brace.
std::string without_trailing_group(std::string text) {
  int open = 0;
  do {
    if (text.empty()) throw_cannot_generate_internal();
    if (text.back() == '}') ++open;
    if (text.back() == '{' && --open < 0) throw_cannot_generate_internal();
    text.pop_back();
  } while (open != 0);
  return text;
}

}  // namespace

Text print_call(PrintContext& context, mf::core::Call const& node) {
  std::string const text = qbf::to_text(node.function);
  auto const mentions = [&](char const* name) { return text.find(name) != std::string::npos; };
  if (mentions("tlu2_1d_linear_linear")) co_return co_await print_lookup(context, node.operands, 1);
  if (mentions("tlu2_2d_linear_linear")) co_return co_await print_lookup(context, node.operands, 2);

  if (node.operands.size() == 0) throw_cannot_generate_internal();
  std::string const function = co_await memoized(context, context.functionTemporaries, node.function,
                                                 [&] { return Text(without_trailing_group(text)); });
  std::string const arguments = co_await print_list(context, node.operands);
  co_return function + "(" + arguments + ")";
}

Text print_external_call(PrintContext& context, mf::core::ExternalCall const& node) {
  std::string const arguments = co_await print_list(context, node.operands);
  co_return node.function.str() + "(" + arguments + ")";
}

}  // namespace corvanta::compiler::core
