#include "xform/parameter_perturbation.hpp"

#include <cmath>

#include "mf/arithmetic.hpp"
#include "mf/walk.hpp"
#include "qbf/numeric.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

namespace {

/// Perturbed copies by parameter. It is null if there are none, which is the rule for most nodes.
using SharedCopies = std::shared_ptr<qbf::SequenceMap<ValuePath, Expression> const>;

SharedCopies shared(qbf::SequenceMap<ValuePath, Expression> const& copies) {
  return std::make_shared<SharedCopies::element_type>(copies);
}

/// The expression through which a value depends on parameters, or null. The engine holds all other values.
Expression const* followed_definition(Value const& value) {
  return value.is<Intermediate>() || value.is<DerivedParameter>() ? defining_expression(value) : nullptr;
}

/// `e` rebuilt once for each parameter on which an operand depends.
SharedCopies perturb_operands(Expression const& e, std::span<SharedCopies const> operandCopies) {
  if (std::ranges::all_of(operandCopies, std::logical_not())) return nullptr;
  qbf::SequenceMap<ValuePath, Expression> copies;
  std::vector<Expression> replaced(operandCopies.size());
  for (SharedCopies const& source : operandCopies) {
    if (!source) continue;
    for (auto const& [parameter, unused] : *source) {
      if (copies.contains(parameter)) continue;
      for (std::size_t i = 0; i < replaced.size(); ++i) {
        Expression const* const copy = operandCopies[i] ? operandCopies[i]->lookup(parameter) : nullptr;
        replaced[i] = copy ? *copy : e.operands()[i];
      }
      copies.insert({parameter, operands(e, replaced)});
    }
  }
  return shared(copies);
}

}  // namespace

struct ParameterPerturbation::ParameterPerturbationImpl {
  Values values;
  ExpressionType typer;
  /// For the perturbed parameters and every followed value. Each copy is a bare path.
  qbf::SequenceMap<ValuePath, SharedCopies> perturbations;
  qbf::SequenceMap<ValuePath, Expression> steps;
};

/// Finds the perturbed copies of expressions. Only while the record is made does it meet a followed value
/// that the record does not hold yet; `onDefinition` gets the copies of its definition and gives its own.
class ParameterPerturbation::Walker : public Walk<Walker, SharedCopies> {
 public:
  using OnDefinition = std::function<SharedCopies(ValuePath const&, SharedCopies const&)>;

  explicit Walker(ParameterPerturbationImpl const& record, OnDefinition onDefinition = {})
      : record_(record), onDefinition_(std::move(onDefinition)) {}

  std::optional<SharedCopies> known(Expression const& e) const {
    auto const* const copies = e.is<ValuePath>() ? record_.perturbations.lookup(e.get<ValuePath>()) : nullptr;
    return copies ? std::optional(*copies) : std::nullopt;
  }

  Expression const* definition(Expression const& e) const {
    return e.is<ValuePath>() ? followed_definition(value_of(record_.values, e.get<ValuePath>())) : nullptr;
  }

  SharedCopies combine(Expression const& e, std::span<SharedCopies> results) const {
    if (e.is<ValuePath>() && !results.empty()) return onDefinition_(e.get<ValuePath>(), results.front());
    return perturb_operands(e, results);
  }

 private:
  ParameterPerturbationImpl const& record_;
  OnDefinition onDefinition_;
};

ParameterPerturbation::ParameterPerturbation(boost::unordered_set<ValuePath> const& parameters,
                                             Values const& values, SecondaryVariableFactory& factory,
                                             ExpressionType const& types) {
  auto const record = std::make_shared<ParameterPerturbationImpl>();
  record->values = values;

  // Whatever is named here has the type of the value that it is a step or a copy of.
  qbf::SequenceMap<ValuePath, ValuePath> originals;
  auto const makeIntermediate = [&](ValuePath const& original, Expression const& e) -> Expression {
    ValuePath const path = factory(Intermediate{e});
    originals.insert({path, original});
    return path;
  };

  for (ValuePath const& p : parameters) {
    if (!values.contains(p)) qbf::throw_missing_key();
    Expression const step = makeIntermediate(p, std::sqrt(qbf_get_eps()) * Expression(p));
    record->steps.insert({p, step});
    record->perturbations.insert({p, shared({{p, makeIntermediate(p, Expression(p) + step)}})});
  }

  Walker walker(*record, [&](ValuePath const& path, SharedCopies copies) {
    if (copies) {
      auto named = *copies;
      for (auto& [parameter, copy] : named) {
        if (!copy.is<ValuePath>()) copy = makeIntermediate(path, copy);
      }
      copies = shared(named);
    }
    record->perturbations.insert({path, copies});
    return copies;
  });
  for (auto const& [path, value] : values) {
    if (followed_definition(value)) walker.walk(path);
  }

  record->typer = types;
  record->typer.symbolTypeFcn([originals, typeOf = types.symbolTypeFcn()](ValuePath const& path) {
    ValuePath const* const original = originals.lookup(path);
    return typeOf(original ? *original : path);
  });
  impl_ = record;
}

ParameterPerturbation::Copies ParameterPerturbation::operator()(Expression const& e) const {
  SharedCopies const copies = Walker(*impl_).walk(e);
  return copies ? Copies(copies->begin(), copies->end()) : Copies();
}

Expression ParameterPerturbation::step(ValuePath const& parameter) const {
  return impl_->steps.at(parameter);
}

ExpressionType const& ParameterPerturbation::expressionType() const { return impl_->typer; }

}  // namespace corvanta::compiler::core
