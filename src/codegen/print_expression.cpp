#include <boost/variant/get.hpp>

#include "codegen/printers.hpp"

namespace corvanta::compiler::core {
namespace {

namespace model = mf::core;

/// So deep, the printers take under half of the default stack, even with the sanitizers' larger frames.
constexpr std::size_t maxDepth = 1000;

/// An expression is written in full wherever it occurs, unless its text is longer than this. A graph that
/// shares its nodes would otherwise grow exponentially as it is written out.
constexpr std::size_t maxRepeatedLength = 1 << 16;

std::string print_input_slice(PrintContext& context, ValuePath const& path, TvDynamicSystemInputIdTag input,
                              std::string const& name) {
  lang::core::Type const type = context.exprType(path);
  IndexRange const& range = context.inputInfo(input).range(path);
  auto const [start, stop] = span(range);
  std::string slice = name + "(" + std::to_string(start + 1);
  slice += boost::get<ArrayRange>(&range) ? ":" + std::to_string(stop) + ")" : ")";
  if (type.isScalar()) return slice;
  return memoized(context, context.pathTemporaries, path, [&] { return reshaped(slice, type.size()); });
}

std::string print_named_value(PrintContext& context, ValuePath const& path, model::Value const& value) {
  return memoized(context, context.pathTemporaries, path,
                  [&] { return print_expression(context, *defining_expression(value)); });
}

std::string print_value_reference(PrintContext& context, ValuePath const& path) {
  using enum model::ValueKind;
  model::Value const& value = known_value(context.values, path);
  switch (value.id()) {
    case constant: return print_constant(value.get<model::ConstantValue>().value);
    case continuous: return print_input_slice(context, path, TV_DS_INPUT_STATES, "x");
    case input: return print_input_slice(context, path, TV_DS_INPUT_INPUTS, "u");
    case mode:
      if (context.inlineModes) return print_named_value(context, path, value);
      return print_input_slice(context, path, TV_DS_INPUT_MODES, "m");
    case intermediate: return print_named_value(context, path, value);
    default: throw_cannot_generate_internal();
  }
}

std::string print_by_kind(PrintContext& context, Expression const& e) {
  using enum model::ExpressionKind;
  switch (e.id()) {
    case constant: return print_constant(e.get<model::Constant>());
    case colon: return print_colon(e.get<model::Colon>());
    case eye: return print_eye(e.get<model::Eye>());
    case uniformArray: return print_uniform_array(e.get<model::UniformArray>());
    case op: return print_operator(context, e.get<model::Op>());
    case accum: return print_reduction(context, e.get<model::Accum>());
    case extrema: return print_extrema(context, e.get<model::Extrema>());
    case conditional: return print_conditional(context, e.get<model::Conditional>());
    case arrayConditional: return print_array_conditional(context, e.get<model::ArrayConditional>());
    case blockIndex: return print_block_index(context, e.get<model::BlockIndex>());
    case arrayIndex: return print_array_index(context, e.get<model::ArrayIndex>());
    case scalarIndex: return print_scalar_index(context, e.get<model::ScalarIndex>());
    case extract: return print_extract(context, e.get<model::Extract>());
    case concatenate: return print_cat(context, e.get<model::Concatenate>());
    case join: return print_join(context, e);
    case call: return print_call(context, e.get<model::Call>());
    case reshape: return print_reshape(context, e.get<model::Reshape>());
    case repmat: return print_repmat(context, e.get<model::Repmat>());
    case conversion: return print_conversion(context, e.get<model::Conversion>());
    case externalCall: return print_external_call(context, e.get<model::ExternalCall>());
    case toArray:
    case assertion:
    case tag: return print_expression(context, e.operands().front());
    case valuePath: return print_value_reference(context, e.get<ValuePath>());
    case time: return "(t)";
    default: throw_cannot_generate_internal();
  }
}

/// The text of `e` itself. An exception ends the use of the context, so the depth need not be restored.
std::string print_in_full(PrintContext& context, Expression const& e) {
  if (++context.depth > maxDepth) throw_cannot_generate_internal();
  std::string text = print_by_kind(context, e);
  --context.depth;
  return text;
}

}  // namespace

std::string print_expression(PrintContext& context, Expression const& e) {
  if (context.longExpressions.count(e) != 0) return print_temporary(context, e);
  std::string text = print_in_full(context, e);
  if (text.size() > maxRepeatedLength) context.longExpressions.insert(e);
  return text;
}

std::string print_temporary(PrintContext& context, Expression const& e) {
  return memoized(context, context.expressionTemporaries, e, [&] { return print_in_full(context, e); });
}

std::string print_repeatable(PrintContext& context, Expression const& e) {
  std::string text = print_expression(context, e);
  if (text.size() <= maxRepeatedLength) return text;
  return memoized(context, context.expressionTemporaries, e, [&] { return std::move(text); });
}

std::string print_list(PrintContext& context, std::span<Expression const> expressions,
                       std::string_view separator) {
  std::string text;
  for (Expression const& e : expressions) {
    if (&e != expressions.data()) text += separator;
    text += print_expression(context, e);
  }
  return text;
}

}  // namespace corvanta::compiler::core
