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
  std::string const last = node.stop == 0 ? "-1" : std::to_string(node.stop - 1);
  return "colon(" + std::to_string(node.start) + ", " + std::to_string(node.step) + ", " + last + ")' ";
}

std::string print_eye(lang::core::Eye const& node) {
  return "eye(" + dimensions(node.size) + ",\"" + type_name(node.type) + "\")";
}

std::string print_uniform_array(lang::core::UniformArray const& node) {
  return "(" + print_constant(node.value) + ".* ones(" + dimensions(node.size) + "))";
}

std::string print_cat(PrintContext& context, mf::core::Concatenate const& node) {
  return "cat(" + std::to_string(node.dimension + 1) + ", " + print_list(context, node.operands) + ")";
}

std::string print_join(PrintContext& context, Expression const& join) {
  return memoized(context, context.expressionTemporaries, join,
                  [&] { return "{" + print_list(context, join.operands()) + "}"; });
}

std::string print_reshape(PrintContext& context, mf::core::Reshape const& node) {
  return "reshape(" + print_expression(context, node.operand()) + ", [" + dimensions(node.size) + "])";
}

std::string print_repmat(PrintContext& context, mf::core::Repmat const& node) {
  return "repmat(" + print_expression(context, node.operand()) + ", " + dimensions(node.counts) + ")";
}

std::string print_conversion(PrintContext& context, mf::core::Conversion const& node) {
  return type_name(node.type) + "(" + print_expression(context, node.operand()) + ")";
}

std::string print_reduction(PrintContext& context, mf::core::Accum const& node) {
  bool const isExtremum = node.kind == Reduction::min || node.kind == Reduction::max;
  std::string const operand = print_expression(context, node.operand());
  return function_name(node.kind) + "((" + operand + (isExtremum ? "),[], " : "), ") +
         std::to_string(node.dimension) + ")";
}

std::string print_extrema(PrintContext& context, mf::core::Extrema const& node) {
  std::string const operand = print_repeatable(context, node.operand());
  std::string const function = node.kind == lang::core::Extremum::min ? "min" : "max";
  return "find((" + operand + ") == " + function + "(" + operand + ", [], " + std::to_string(node.dimension) +
         "))";
}

}  // namespace corvanta::compiler::core
