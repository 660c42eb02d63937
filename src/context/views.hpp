#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mf/system.hpp"
#include "units/units.hpp"

// What a system holds of each kind. `BuildContext` hands these out, and only as constants.
namespace corvanta::compiler::core::views {

using lang::core::Type;
using lang::core::ValuePath;
using mf::core::Expression;
using unit_manager::UnitExpression;

/// The base of the views that are asked by path. A path that is not among `paths()` raises
/// `std::out_of_range`.
template <class Entry>
class Keyed {
 public:
  /// In the order of the system.
  std::vector<ValuePath> const& paths() const { return paths_; }
  /// The place of `p` among `paths()`, if it is one of them.
  std::optional<std::size_t> position(ValuePath const& p) const {
    std::size_t const i = entries_.position(p);
    return i == entries_.npos ? std::nullopt : std::optional(i);
  }
  Type const& type(ValuePath const& p) const { return entry(p).type; }

  void add(ValuePath const& p, Entry entry) {
    if (entries_.insert({p, std::move(entry)})) paths_.push_back(p);
  }

 protected:
  Entry const& entry(ValuePath const& p) const { return entries_.at(p); }

 private:
  std::vector<ValuePath> paths_;
  qbf::SequenceMap<ValuePath, Entry> entries_;
};

struct ValueEntry {
  Type type;
  mf::core::Value value;
};

/// The base of the views that read the system's own record of a value.
template <class Kind>
class OfKind : public Keyed<ValueEntry> {
 protected:
  Kind const& of(ValuePath const& p) const { return entry(p).value.template get<Kind>(); }
};

/// What continuous and discrete variables have in common.
template <class Kind>
class OfVariables : public OfKind<Kind> {
 public:
  mf::core::Priority::Type priority(ValuePath const& p) const { return this->of(p).priority; }
  Expression const& initialValue(ValuePath const& p) const { return this->of(p).initial_value; }
  boost::optional<mf::core::Origin> const& origin(ValuePath const& p) const { return this->of(p).origin; }
  boost::optional<mf::core::TransformInfo> const& info(ValuePath const& p) const { return this->of(p).info; }
};

class VariableData : public OfVariables<mf::core::Continuous> {
 public:
  mf::core::Flags const& flags(ValuePath const& p) const { return of(p).flags; }
  /// Whether the variable has an initial range.
  bool initialRange(ValuePath const& p) const { return of(p).initial_range.has_value(); }
};

class DiscreteData : public OfVariables<mf::core::DiscreteExplicit> {
 public:
  Expression const& update(ValuePath const& p) const { return of(p).update; }
};

class SampleHitData : public OfKind<mf::core::SampleHit> {
 public:
  double period(ValuePath const& p) const { return of(p).period; }
  double offset(ValuePath const& p) const { return of(p).offset; }
};

class DelayedData : public OfKind<mf::core::Delayed> {
 public:
  Expression const& expr(ValuePath const& p) const { return of(p).expr; }
  Expression const& tau(ValuePath const& p) const { return of(p).tau; }
  Expression const& hist(ValuePath const& p) const { return of(p).hist; }
  Expression const& taumax(ValuePath const& p) const { return of(p).taumax; }
};

struct IoEntry {
  Type type;
  UnitExpression unit;
};

/// The inputs, or the outputs.
class IoInfo : public Keyed<IoEntry> {
 public:
  UnitExpression const& unit(ValuePath const& p) const { return entry(p).unit; }
};

struct ExpressionEntry {
  Type type;
  Expression expression;
};

/// The modes, the caches, or the outputs.
class ExpressionData : public Keyed<ExpressionEntry> {
 public:
  Expression const& expression(ValuePath const& p) const { return entry(p).expression; }
};

struct ObservableEntry {
  Type type;
  /// Its expression is the `observable_expression`.
  mf::core::Observable observable;
  UnitExpression unit;
  UnitExpression compUnit;
};

class ObservableData : public Keyed<ObservableEntry> {
  using Flag = mf::core::ObservableFlag;

 public:
  Expression const& expression(ValuePath const& p) const { return of(p).expression; }
  Expression const& initialValue(ValuePath const& p) const { return of(p).initial_value; }
  UnitExpression const& unit(ValuePath const& p) const { return entry(p).unit; }
  UnitExpression const& compUnit(ValuePath const& p) const { return entry(p).compUnit; }
  mf::core::NominalSource::Type nominalSource(ValuePath const& p) const { return of(p).nominalSource; }
  mf::core::Priority::Type priority(ValuePath const& p) const { return of(p).priority; }
  bool flagBit1(ValuePath const& p) const { return of(p).flags.has(Flag::marked); }
  bool flagBit8(ValuePath const& p) const { return of(p).flags.has(Flag::selected); }
  bool flagBit6(ValuePath const& p) const { return of(p).flags.has(Flag::frequency); }
  bool flagBit7(ValuePath const& p) const { return of(p).flags.has(Flag::partialFrequency); }
  double abstol(ValuePath const& p) const { return of(p).abstol; }
  boost::optional<unsigned> description(ValuePath const& p) const { return of(p).description; }
  boost::optional<mf::core::Origin> const& origin(ValuePath const& p) const { return of(p).origin; }

  /// Whether all outputs are affine in states, inputs and time with constant coefficients.
  bool outputAnalysisFlag1() const { return outputLinearity_.first; }
  /// Whether they are so with coefficients that change at events only.
  bool outputAnalysisFlag2() const { return outputLinearity_.second; }
  /// Per element of the selected observables: 1 if it is affine in the states with constant coefficients.
  std::vector<unsigned char> const& pieceCounts() const { return pieceCounts_; }

  void setAnalyses(std::pair<bool, bool> outputLinearity, std::vector<unsigned char> stateLinearity) {
    outputLinearity_ = outputLinearity;
    pieceCounts_ = std::move(stateLinearity);
  }

 private:
  mf::core::Observable const& of(ValuePath const& p) const { return entry(p).observable; }

  std::pair<bool, bool> outputLinearity_;
  std::vector<unsigned char> pieceCounts_;
};

/// Entry i of each list belongs to zero crossing i.
class ZcData {
 public:
  std::vector<Type> const& types() const { return types_; }
  std::vector<Expression> const& expressions() const { return expressions_; }
  std::vector<mf::core::ZcType::Type> const& zcTypes() const { return zcTypes_; }
  std::vector<std::set<mf::core::Origin>> const& origins() const { return origins_; }

  void add(mf::core::ZeroCrossing const& crossing, Type const& type) {
    types_.push_back(type);
    expressions_.push_back(crossing.expression);
    zcTypes_.push_back(crossing.type);
    origins_.push_back(crossing.origins);
  }

 private:
  std::vector<Type> types_;
  std::vector<Expression> expressions_;
  std::vector<mf::core::ZcType::Type> zcTypes_;
  std::vector<std::set<mf::core::Origin>> origins_;
};

/// Entry i of each list belongs to assert i of its group.
class AssertData {
 public:
  std::vector<Expression> const& predicates() const { return predicates_; }
  std::vector<lang::core::AssertType> const& types() const { return types_; }
  std::vector<qbf::MessageId> const& ids() const { return ids_; }
  std::vector<std::u16string> const& messages() const { return messages_; }
  /// Of each in the system's list of asserts.
  std::vector<std::size_t> const& positions() const { return positions_; }

  void add(mf::core::Assert const& assertion, std::size_t position) {
    predicates_.push_back(assertion.pred);
    types_.push_back(assertion.type);
    ids_.push_back(assertion.id);
    messages_.push_back(assertion.msg);
    positions_.push_back(position);
  }

 private:
  std::vector<Expression> predicates_;
  std::vector<lang::core::AssertType> types_;
  std::vector<qbf::MessageId> ids_;
  std::vector<std::u16string> messages_;
  std::vector<std::size_t> positions_;
};

}  // namespace corvanta::compiler::core::views
