#include <boost/variant/get.hpp>

#include "codegen/printers.hpp"

namespace corvanta::compiler::core {
namespace {

namespace model = mf::core;

/// An expression whose printers nest deeper than this, through definitions too, cannot be written. A use of
/// an intermediate is a level besides those of its definition, so a chain such as w_k = w_(k-1) + u takes two
/// levels a link.
///
/// The frames are on the heap, so the stack sets no limit; nor, at this depth, does time. Each level copies
/// the text of those inside it, so that a nest costs the square of its depth, but 1,000 levels are written in
/// milliseconds and 10,000 in under a tenth of a second. The limit is the one that the printers had when they
/// ran on the thread's stack, kept so that the same expressions are refused as before.
constexpr std::size_t maxDepth = 1000;

/// An expression is written in full wherever it occurs, unless its text is longer than this: a graph that
/// shares its nodes would otherwise grow exponentially as it is written out. Such a text is written in full
/// where it first occurs, and every later occurrence is the name of a temporary that holds it; the operand of
/// an extremum, which is written twice, is that temporary at once. Such temporaries are numbered like the
/// others, so each of them adds one to the number of every temporary made after it in the function, for a
/// short output too. A function is written as if there were no such rule exactly when no text longer than
/// this would be written twice.
constexpr std::size_t maxRepeatedLength = 1 << 16;

Text print_input_slice(PrintContext& context, ValuePath const& path, TvDynamicSystemInputIdTag input,
                       char const* name) {
  lang::core::Type const type = context.exprType(path);
  IndexRange const& range = context.inputInfo(input).range(path);
  auto const [start, stop] = span(range);
  std::string slice = std::string(name) + "(" + std::to_string(start + 1);
  slice += boost::get<ArrayRange>(&range) ? ":" + std::to_string(stop) + ")" : ")";
  if (type.isScalar()) return Text(std::move(slice));
  return memoized(context, context.pathTemporaries, path,
                  [text = reshaped(slice, type.size())]() mutable { return Text(std::move(text)); });
}

Text print_named_value(PrintContext& context, ValuePath const& path, model::Value const& value) {
  return memoized(context, context.pathTemporaries, path,
                  [&context, &value] { return print_expression(context, *defining_expression(value)); });
}

Text print_value_reference(PrintContext& context, ValuePath const& path) {
  using enum model::ValueKind;
  model::Value const& value = known_value(context.values, path);
  switch (value.id()) {
    case constant: return Text(print_constant(value.get<model::ConstantValue>().value));
    case continuous: return print_input_slice(context, path, TV_DS_INPUT_STATES, "x");
    case input: return print_input_slice(context, path, TV_DS_INPUT_INPUTS, "u");
    case mode:
      if (context.inlineModes) return print_named_value(context, path, value);
      return print_input_slice(context, path, TV_DS_INPUT_MODES, "m");
    case intermediate: return print_named_value(context, path, value);
    default: throw_cannot_generate_internal();
  }
}

Text print_by_kind(PrintContext& context, Expression const& e) {
  using enum model::ExpressionKind;
  switch (e.id()) {
    case constant: return Text(print_constant(e.get<model::Constant>()));
    case colon: return Text(print_colon(e.get<model::Colon>()));
    case eye: return Text(print_eye(e.get<model::Eye>()));
    case uniformArray: return Text(print_uniform_array(e.get<model::UniformArray>()));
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
    case time: return Text("(t)");
    default: throw_cannot_generate_internal();
  }
}

/// The text of `e` itself, which the context marks as long if it is. An exception ends the use of the
/// context, so the depth need not be restored.
Text print_in_full(PrintContext& context, Expression const& e, bool marksLongText) {
  if (++context.depth > maxDepth) throw_cannot_generate_internal();
  std::string text = co_await print_by_kind(context, e);
  --context.depth;
  if (marksLongText && text.size() > maxRepeatedLength) context.longExpressions.insert(e);
  co_return text;
}

}  // namespace

std::string print_text(PrintContext& context, Expression const& e) {
  return Text::run(print_expression(context, e));
}

Text print_expression(PrintContext& context, Expression const& e) {
  if (context.longExpressions.count(e) != 0) return print_temporary(context, e);
  return print_in_full(context, e, true);
}

Text print_temporary(PrintContext& context, Expression const& e) {
  return memoized(context, context.expressionTemporaries, e,
                  [&context, &e] { return print_in_full(context, e, false); });
}

Text print_repeatable(PrintContext& context, Expression const& e) {
  std::string text = co_await print_expression(context, e);
  if (text.size() <= maxRepeatedLength) co_return text;
  co_return co_await memoized(context, context.expressionTemporaries, e,
                              [&text] { return Text(std::move(text)); });
}

Text print_list(PrintContext& context, std::span<Expression const> expressions, std::string_view separator) {
  std::string text;
  for (Expression const& e : expressions) {
    if (&e != expressions.data()) text += separator;
    std::string const item = co_await print_expression(context, e);
    text += item;
  }
  co_return text;
}

}  // namespace corvanta::compiler::core
