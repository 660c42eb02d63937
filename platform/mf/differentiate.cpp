/*
 * Differentiates expressions with walkers that are kept between calls, and builds differentiators
 * that know the intermediates of a system. For the latter, the intermediates are differentiated in
 * dependency order, and their blocks are named through a factory and stored in a table. The id
 * differentiator shares that table: it answers a path from the named blocks, or walks the
 * definition if they do not cover the question. Changing the types, variables or id differentiator
 * discards the walkers.
 */
#include "mf/differentiate.hpp"

#include <algorithm>

#include "mf/analysis.hpp"
#include "mf/tangent_walk.hpp"

namespace mf::core {

struct Differentiate::Walkers {
  explicit Walkers(Differentiate const& owner) : main(owner) {}

  TangentWalk main;

  // What a system's id differentiator has found out about these variables.
  std::shared_ptr<void const> system;
  // True if the table was prepared for all the variables of the owner, so that its named blocks
  // can be used.
  bool isPrepared = false;
  std::optional<TangentWalk> inlining;
};

void Differentiate::expressionType(ExpressionType types) {
  types_ = std::move(types);
  // What the walkers have kept rests on the old types; the other setters forget them for the like
  // reason.
  walkers_.forget();
}

void Differentiate::idDifferentiator(IdDifferentiator function) {
  idDifferentiator_ = std::move(function);
  walkers_.forget();
}

void Differentiate::vars(qbf::SequenceSet<Var> variables) {
  vars_ = std::move(variables);
  walkers_.forget();
}

void Differentiate::vars(VarSet const& variables) {
  qbf::SequenceSet<Var> sequence;
  for (Var const& variable : variables) sequence.insert(variable);
  vars(std::move(sequence));
}

Derivatives Differentiate::operator()(Expression const& e) const {
  return walkers_.get(*this).main.derivatives(e);
}

void Differentiate::simplifyDerivatives(Derivatives& derivatives) const {
  for (auto entry = derivatives.begin(); entry != derivatives.end();) {
    Expression& block = entry->second;
    if (!block.is<Constant>()) block = simplify_(block);
    bool const isZero = block.is<Constant>() && is_zero(block.get<Constant>());
    // erase() returns the entry after the one removed, which is why the loop header has no
    // increment.
    entry = isZero ? derivatives.erase(entry) : std::next(entry);
  }
}

/// Answers from the named derivatives where it can, and from the definitions where it must.
class SystemIdDifferentiator {
 public:
  struct Table {
    Values values;  ///< The system's, followed by the named derivatives once these are complete.
    qbf::SequenceSet<Var> prepared;
    bool independentIntermediates;
    std::vector<std::vector<std::pair<Var, Expression>>> named;  ///< By position, for the system's values.

    /// Whether the value is an intermediate that is to be followed.
    bool follows(std::size_t position) const {
      auto const& [path, value] = values.entry(position);
      // With `independentIntermediates`, an intermediate that is itself a variable is treated like
      // a state: its definition is not looked into.
      return value.is<Intermediate>() && !(independentIntermediates && prepared.contains(Var(path)));
    }
    Expression const* definition(std::size_t position) const {
      return follows(position) ? defining_expression(values.entry(position).second) : nullptr;
    }
  };

  explicit SystemIdDifferentiator(std::shared_ptr<Table const> table) : table_(std::move(table)) {}

  Derivatives operator()(Differentiate const& d, ValuePath const& path) const {
    std::size_t const position = position_of(table_->values, path);
    // What has no definition to follow contributes no blocks.
    if (!table_->follows(position)) return {};
    Differentiate::Walkers& walkers = walkersOf(d);
    // Named derivatives have no entry in `named`: with 10 system values and 4 derivatives added,
    // positions 10 to 13 are differentiated inline.
    if (!walkers.isPrepared || position >= table_->named.size()) {
      return walkers.inlining->derivatives(*table_->definition(position));
    }
    return {table_->named[position].begin(), table_->named[position].end()};
  }

 private:
  Differentiate::Walkers& walkersOf(Differentiate const& d) const {
    Differentiate::Walkers& walkers = d.walkers_.get(d);
    // The walkers hold on to the table, so its address cannot pass to another one and comparing
    // pointers is enough. This also keeps alive the reference that the lambda below captures.
    if (walkers.system != table_) {
      walkers.system = table_;
      walkers.isPrepared = std::all_of(d.vars().begin(), d.vars().end(),
                                       [&](Var const& v) { return table_->prepared.contains(v); });
      walkers.inlining.emplace(d, [&table = *table_](GeneralValuePath const& path) {
        return table.definition(position_of(table.values, path.get<ValuePath>()));
      });
    }
    return walkers;
  }

  std::shared_ptr<Table const> table_;
};

Differentiate system_differentiator(Values const& values, SecondaryVariableFactory& factory,
                                    VarSet const& variables, ExternalFunctionResolver const& resolver,
                                    bool simplify, bool independentIntermediates,
                                    SubsystemSymbolTyper const& typer) {
  using Table = SystemIdDifferentiator::Table;
  Differentiate d;
  d.vars(variables);
  d.expressionType(system_types(values, typer, resolver));
  auto const table = std::make_shared<Table>(Table{values, d.vars(), independentIntermediates});
  table->named.resize(values.size());
  // Set before the loop, so that differentiating one definition already finds the named blocks of
  // earlier ones.
  d.idDifferentiator(SystemIdDifferentiator(table));

  // The order matters: a value that is used before its turn would have an empty entry in `named`,
  // which reads as no dependence at all.
  for (std::size_t const position : dependency_order(values)) {
    if (!table->follows(position)) continue;
    auto const& [path, value] = values.entry(position);
    Derivatives blocks =
        in_definition(path, origin_of(value), [&] { return d(*table->definition(position)); });
    if (simplify) d.simplifyDerivatives(blocks);
    for (auto const& [variable, block] : blocks) {
      table->named[position].emplace_back(variable,
                                          block.operands().empty() ? block : factory(Intermediate{block}));
    }
  }
  // Positions in `named` are those of the original values, so the new ones have to come after
  // them.
  factory.incorporate(table->values);
  // The new names need types too. Without new names this is skipped, which spares the walkers.
  if (table->values.size() > values.size()) d.expressionType(system_types(table->values, typer, resolver));
  return d;
}

}  // namespace mf::core
