#include "method/lowering.hpp"

#include "exec/routines.hpp"
#include "exec/schedule.hpp"
#include "method/messages.hpp"
#include "method/node_lowering.hpp"
#include "mf/messages.hpp"
#include "mf/walk.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using exec::core::Area;
using exec::core::Elements;
using exec::core::Graph;
using lang::core::Type;

/// Appends the elements of each scalar and array within `value`.
void collect_leaves(Lowered const& value, std::vector<Elements>& leaves) {
  if (!value.members) return leaves.push_back(value.elements);
  for (Lowered const& member : *value.members) collect_leaves(member, leaves);
}

/// The value of `type` whose scalars and arrays are those from `leaf` on, which is moved past them.
Lowered from_leaves(Type const& type, Elements const*& leaf) {
  if (!type.isTuple()) return {type, *leaf++};
  std::vector<Lowered> members;
  for (Type const& member : type.members()) members.push_back(from_leaves(member, leaf));
  return tuple_of(type, std::move(members));
}

/// Follows paths and calls to what they stand for; `lower_node` does the rest.
class Lowering : public Walk<Lowering, Lowered> {
 public:
  Lowering(Graph& graph, IntermediateValues const& intermediates, ArgumentLayout const& layout,
           Notes const& notes, ExternalFunctionResolver const& resolver)
      : graph_(graph), intermediates_(intermediates), layout_(layout), notes_(notes), resolver_(resolver) {}

  std::optional<Lowered> known(Expression const& e) {
    switch (e.id()) {
      case ExpressionKind::valuePath: {
        ArgumentLayout::Symbol const* const symbol = layout_.find(e.get<ValuePath>());
        return symbol && symbol->definition.empty() ? std::optional(stored(*symbol)) : std::nullopt;
      }
      case ExpressionKind::subsystemValuePath: return stored(layout_.at(e.get<SubsystemValuePath>()));
      case ExpressionKind::time: return stored({.first = {Area::argument, TV_DS_INPUT_TIME}});
      case ExpressionKind::startTime: return stored({.first = {Area::argument, TV_DS_INPUT_START_TIME}});
      case ExpressionKind::colon:
      case ExpressionKind::eye:
      case ExpressionKind::uniformArray: return e.isShared() ? std::optional(generatedOnce(e)) : std::nullopt;
      default: break;
    }
    if (is_early_node(e) || e.is<Dot>()) throw ModelError(method_messages::NotCompilable(e.id(), e));
    return std::nullopt;
  }

  Expression const* definition(Expression const& e) {
    auto const* const path = e.getIf<ValuePath>();
    if (!path) return e.is<Call>() ? calls_.body(e) : nullptr;
    if (auto const* const symbol = layout_.find(*path)) return &symbol->definition;
    if (auto const* const intermediate = intermediates_.lookup(*path)) return &intermediate->first;
    throw ModelError(messages::UndefinedPath(*path));
  }

  Expression const* next(Expression const& e, std::span<Lowered> done) {
    if (done.empty() && e.is<Tag>()) origins_.push_back(origin_tag(e) ? origin_tag(e) : origins_.back());
    return isSubsystemCall(e) ? nullptr : Walk::next(e, done);
  }

  Lowered combine(Expression const& e, std::span<Lowered> operands) {
    if (e.is<Tag>()) origins_.pop_back();
    if (auto const* const path = e.getIf<ValuePath>()) return asDeclared(*path, std::move(operands.front()));
    if (e.is<Tag>() || (e.is<Call>() && e.get<Call>().function.lookupAxes() == 0))
      return std::move(operands.front());

    bool const usesArrays =
        std::ranges::any_of(operands, [](Lowered const& x) { return !isScalarFormula(x); });
    ErrorSite const site{layout_.errorSink(), notes_, origins_.back()};
    Lowered result = isSubsystemCall(e) ? callSubsystem(e.get<ExternalCall>())
                     : e.is<ExternalCall>()
                         ? callExternal(e.get<ExternalCall>(), operands)
                         : lower_node(graph_, site, e, node_type(typer_, e, operands), operands);
    result.effect = graph_.takeEffect();
    result.usesArrays = usesArrays;
    return result;
  }

  /// Most nodes are shared only with other methods. If one does come up again, the graph has its values.
  bool isCheap(Expression const&, Lowered const& value) {
    return isScalarFormula(value) && value.effect == Graph::noEffect;
  }

 private:
  static bool isScalarFormula(Lowered const& value) {
    return value.elements.size() == 1 && !value.usesArrays;
  }

  static bool isSubsystemCall(Expression const& e) {
    return e.is<ExternalCall>() && is_subsystem_call_path(e.get<ExternalCall>().function);
  }

  static Lowered stored(ArgumentLayout::Symbol const& symbol) {
    return {symbol.type, {symbol.first, element_count(symbol.type)}};
  }

  /// The walk keeps no node without operands, but these stand for many elements.
  Lowered generatedOnce(Expression const& e) {
    Lowered const* const known = generated_.find(e.address());
    return known ? *known : generated_.insert(e.address(), e, combine(e, {}));
  }

  /// The definition of one of the method's own intermediates, which no typer has seen, in its declared shape.
  Lowered asDeclared(ValuePath const& path, Lowered value) const {
    auto const* const intermediate = intermediates_.lookup(path);
    if (!intermediate || intermediate->second == value.type) return value;
    Type const& type = intermediate->second;
    if (type.base() != value.type.base() || element_count(type) != element_count(value.type)) {
      throw ModelError(messages::WrongType("The value", path, value.type, type));
    }
    value.type = type;
    return value;
  }

  lang::core::ExternalFunctionInstance resolve(ExternalCall const& call,
                                               lang::core::Types const& types) const {
    return resolver_ ? resolver_(call.function, types) : lang::core::default_resolver(call.function, types);
  }

  Lowered callSubsystem(ExternalCall const& call) {
    auto const method = resolve(call, {});
    SubsystemShare const share = share_of(call);
    return {method.returnType(), call_with_addresses(graph_, method, layout_.argumentsFor(share),
                                                     layout_.instanceAt(share.instance))};
  }

  Lowered callExternal(ExternalCall const& call, std::span<Lowered> arguments) {
    lang::core::Types types;
    std::vector<Elements> leaves;
    for (Lowered const& argument : arguments) {
      graph_.perform(argument.effect);
      types.push_back(argument.type);
      collect_leaves(argument, leaves);
    }
    auto const function = resolve(call, types);
    std::vector<Elements> const results = call_external(graph_, function, types, leaves);
    Elements const* leaf = results.data();
    return from_leaves(function.returnType(), leaf);
  }

  Graph& graph_;
  IntermediateValues const& intermediates_;
  ArgumentLayout const& layout_;
  Notes const& notes_;
  ExternalFunctionResolver const& resolver_;
  ExpressionType const typer_;  ///< It is asked about no atom, and so need not know any.
  InlinedCalls calls_;
  AddressMap<Lowered> generated_;
  std::vector<Origin const*> origins_{nullptr};  ///< The nearest origin at each tag that is being visited.
};

}  // namespace

exec::core::Function lower(MethodBuildResult const& method, ArgumentLayout const& layout, Notes const& notes,
                           ExternalFunctionResolver const& resolver) {
  Graph graph;
  Lowered const value = Lowering(graph, method.intermediates, layout, notes, resolver).walk(method.value);
  Type const type = value.type.isTuple()
                        ? value.type
                        : lang::core::matrix_type(value.elements.size(), 1, value.type.base());
  exec::core::Goal goal{.effect = value.effect, .type = type, .tableArgument = ArgumentLayout::tableArgument};
  collect_leaves(value, goal.results);
  return {type, std::make_shared<exec::core::Program const>(schedule(std::move(graph), goal))};
}

}  // namespace corvanta::compiler::core
