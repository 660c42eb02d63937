#include "codegen/printers.hpp"
#include "mf/arithmetic.hpp"

namespace corvanta::compiler::core {

Text print_conditional(PrintContext& context, mf::core::Conditional const& node) {
  context.conditionalUsed = true;
  std::string const operands = co_await print_list(context, node.operands, ",");
  co_return "conditional(" + operands + ")";
}

Text print_array_conditional(PrintContext& context, mf::core::ArrayConditional const& node) {
  co_await print_temporary(context, node.predicate());
  auto const size = context.exprType(node.predicate()).get<lang::core::ArrayType>().size();
  if (size.numElements() == 0) co_return reshaped("[]", size);

  bool const hasArrayBranches = context.exprType(node.ifTrue()).isArray();
  if (hasArrayBranches) {
    co_await print_temporary(context, node.ifTrue());
    co_await print_temporary(context, node.ifFalse());
  }
  std::vector<Expression> elements;
  for (std::size_t i = 0; i < size.numElements(); ++i) {
    auto const branch = [&](Expression const& whole) { return hasArrayBranches ? element(whole, i) : whole; };
    elements.push_back(select(element(node.predicate(), i), branch(node.ifTrue()), branch(node.ifFalse())));
  }
  std::string const texts = co_await print_list(context, elements);
  co_return reshaped("[ " + texts + "]", size);
}

}  // namespace corvanta::compiler::core
