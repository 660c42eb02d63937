#include "codegen/printers.hpp"
#include "qbf/text.hpp"

namespace corvanta::compiler::core {
namespace {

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
  // The builder refuses a table lookup before anything is printed, so the printers write none.
  if (node.function.lookupAxes() != 0 || node.operands.size() == 0) throw_cannot_generate_internal();
  std::string const text = qbf::to_text(node.function);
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
