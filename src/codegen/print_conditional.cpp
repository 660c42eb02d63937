#include "codegen/printers.hpp"
#include "mf/arithmetic.hpp"

namespace corvanta::compiler::core {

std::string print_conditional(PrintContext& context, mf::core::Conditional const& node) {
  context.conditionalUsed = true;
  return "conditional(" + print_list(context, node.operands, ",") + ")";
}

std::string print_array_conditional(PrintContext& context, mf::core::ArrayConditional const& node) {
  print_temporary(context, node.predicate());
  auto const size = context.exprType(node.predicate()).get<lang::core::ArrayType>().size();
  if (size.numElements() == 0) return reshaped("[]", size);

  bool const hasArrayBranches = context.exprType(node.ifTrue()).isArray();
  if (hasArrayBranches) {
    print_temporary(context, node.ifTrue());
    print_temporary(context, node.ifFalse());
  }
  std::vector<Expression> elements;
  for (std::size_t i = 0; i < size.numElements(); ++i) {
    auto const branch = [&](Expression const& whole) { return hasArrayBranches ? element(whole, i) : whole; };
    elements.push_back(select(element(node.predicate(), i), branch(node.ifTrue()), branch(node.ifFalse())));
  }
  return reshaped("[ " + print_list(context, elements) + "]", size);
}

}  // namespace corvanta::compiler::core
