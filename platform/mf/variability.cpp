/*
 * Ranks expressions by how often they change, taking the maximum over a node and its operands.
 * `system_variabilities` first settles a level for each value, by its kind or through its
 * definition, and then serves paths from that table. Expressions asked about later meet the table
 * through the symbol function.
 */
#include "mf/variability.hpp"

#include <algorithm>

#include "mf/analysis.hpp"
#include "mf/messages.hpp"

namespace mf::core {
namespace {

using Level = variability::Id;

Level own_level(ExpressionKind kind) {
  using enum ExpressionKind;
  switch (kind) {
    case startTime: return Level::parameter;
    case edge:
    case last:
    case initialEvent:
    case update:
    case sample: return Level::discrete;
    case der:
    case integ:
    case delay:
    case transferFunction:
    case subsystemValuePath:
    case time:
    case dot: return Level::continuous;
    // Other kinds add nothing of their own, so their level is that of their operands, or constant
    // without any.
    default: return Level::constant;
  }
}

Level node_level(Expression const& e, std::span<Level const> operands) {
  Level level = own_level(e.id());
  // Operands can only raise the level: a sum of a parameter (1) and a discrete value (3) is
  // discrete (3), and with the time added it is continuous (4).
  for (Level const operand : operands) level = std::max(level, operand);
  return level;
}

boost::optional<Level> level_by_kind(ValuePath const&, Value const& value) {
  using enum ValueKind;
  switch (value.id()) {
    case constant: return Level::constant;
    case parameter:
    case derivedParameter: return Level::parameter;
    case mode: return Level::mode;
    case discrete:
    case discreteExplicit:
    case cache:
    case sampleHit: return Level::discrete;
    case continuous:
    case input:
    case delayed: return Level::continuous;
    // None sends the caller to the definition, so an intermediate is only as variable as what it
    // names.
    case intermediate: return boost::none;
  }
  qbf::throw_invalid_visit();
}

}  // namespace

ExpressionVariability::ExpressionVariability() {
  // Goes through the setter because that also creates `answers_`, which `operator()` dereferences.
  symbolVariabilityFcn(
      [](ValuePath const& path) -> Level { throw ModelError(messages::UndefinedPath(path)); });
}

Level ExpressionVariability::operator()(Expression const& e) const {
  return answers_->analyse(e, [this](Expression const& node, std::span<Level const> operands) {
    auto const* const path = node.getIf<ValuePath>();
    return path ? symbolFcn_(*path) : node_level(node, operands);
  });
}

void ExpressionVariability::symbolVariabilityFcn(SymbolFcn function) {
  symbolFcn_ = std::move(function);
  answers_ = std::make_shared<SharedAnswers<Level>>();
}

ExpressionVariability system_variabilities(Values const& values) {
  return system_variabilities(values, level_by_kind);
}

ExpressionVariability system_variabilities(Values const& values, ValueLevelFcn const& levelOf) {
  auto const ownLevel = [&](std::size_t i) { return levelOf(values.entry(i).first, values.entry(i).second); };
  auto table = tabulate<Level>(
      values,
      [&](std::size_t i) { return ownLevel(i) ? nullptr : defining_expression(values.entry(i).second); },
      [&](std::size_t i, Level const* found) { return found ? *found : ownLevel(i).value(); }, node_level);
  ExpressionVariability variabilities;
  variabilities.symbolVariabilityFcn(by_path(values, std::move(table)));
  return variabilities;
}

}  // namespace mf::core
