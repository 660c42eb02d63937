/*
 * Works out how the outputs of a compiled system become the states of another, the expanded one,
 * which may have more states or other ones. Selected observables of the source become columns and
 * continuous states of the expanded system become rows; a state is fed by the observable of the
 * same path. Expansion collects these links while systems are appended in pairs, and finish turns
 * them into a sparse matrix and an offset vector. Bundles go through the same steps, instance by
 * instance, with row and column numbers running on. The make functions first adjust the other
 * system to the source and check that parameters agree.
 */
#include "dynamic_system/expand_data.hpp"

#include "compile/adjust_diag_sys.hpp"
#include "dynamic_system/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/typing.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::element_count;
using lang::core::ValuePath;
using mf::core::ModelError;
using mf::core::System;

// Holds references only, so the system and its types must outlive it.
struct TypedSystem {
  System const& system;
  mf::core::ExpressionType const& types;
};

/// state[row] = factor * observable[column] + offset
struct ExpansionEntry {
  std::size_t row;
  std::size_t column;
  double factor;
  double offset;
};

/// The map from observables to states, which grows by one pair of systems at a time.
class Expansion {
 public:
  // The unit context is dereferenced at once and must not be null.
  explicit Expansion(CompileSettings const& settings)
      : parser_(settings.unitContext->createParser()),
        variableNormalization_(settings.variableNormalization) {}

  /// Adds a column for each element of the selected observables of `source`, and a row for each state of
  /// `expanded`.
  void append(TypedSystem const& source, TypedSystem const& expanded) {
    // Columns are numbered before the rows, so the order of the states need not follow that of the
    // observables. If the source selects x with 2 elements and then y with 1, x takes columns 0
    // and 1 and y column 2. If the expanded states are y, z with 3 elements and x, row 0 reads
    // column 2, rows 1 to 3 read nothing, and rows 4 and 5 read columns 0 and 1.
    auto const selected = appendColumns(source);
    for (auto const& [path, value] : expanded.system.values) {
      auto const* state = value.getIf<mf::core::Continuous>();
      if (!state) continue;
      std::size_t const count = element_count(expanded.types(state->initial_value));
      // A state with no selected observable of its path, or with one of another element count, is
      // left unconnected rather than refused.
      if (Columns const* match = selected.lookup(path); match && match->count == count) connect(*match);
      // Must follow connect, which takes rows_ as the first row of this state. It advances for
      // unconnected states too, or all later rows would shift.
      rows_ += count;
    }
  }

  void finish(ExpandData& data) const {
    math::core::SparseMatrixBuilder builder;
    builder(rows_, columns_);
    // Rows without an entry keep offset 0 and have no element in the matrix, so they come out as
    // zero. A row has at most one entry, since each state is connected at most once, and so no
    // offset is overwritten.
    data.offsets.assign(rows_, 0.0);
    for (ExpansionEntry const& entry : entries_) {
      builder(entry.row, entry.column, entry.factor);
      data.offsets[entry.row] = entry.offset;
    }
    data.matrix = builder.finish();
  }

 private:
  // Points into the source system; it is used only within one append and never stored in the
  // Expansion.
  struct Columns {
    mf::core::Observable const* observable;
    std::size_t first;
    std::size_t count;
  };

  qbf::SequenceMap<ValuePath, Columns> appendColumns(TypedSystem const& source) {
    qbf::SequenceMap<ValuePath, Columns> selected;
    for (auto const& [path, observable] : source.system.observables) {
      // An observable that is not selected takes no column, so columns count the elements of the
      // selected ones alone.
      if (!observable.flags.has(mf::core::ObservableFlag::selected)) continue;
      std::size_t const count = element_count(source.types(observable.initial_value));
      selected.insert({path, {&observable, columns_, count}});
      columns_ += count;
    }
    return selected;
  }

  /// Lets the rows that come next take their values from `columns`.
  void connect(Columns const& columns) {
    mf::core::Observable const& observable = *columns.observable;
    auto const conversion =
        parser_->parse(observable.unit).getConversion(parser_->parse(observable.compUnit), true);
    double const factor = conversion.linear() / (variableNormalization_ ? observable.abstol : 1.0);
    for (std::size_t k = 0; k < columns.count; ++k) {
      entries_.push_back({rows_ + k, columns.first + k, factor, conversion.offset()});
    }
  }

  std::unique_ptr<unit_manager::Parser> parser_;
  bool variableNormalization_;
  std::vector<ExpansionEntry> entries_;
  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
};

struct TypedBundle {
  // The types of the top system are kept under the empty name, those of a subsystem under its own.
  TypedSystem top() const { return {bundle.topSystem, types({})}; }
  TypedSystem systemOf(mf::core::SubsystemInstance const& instance) const {
    return {bundle.subsystems.at(instance.subsystemName), types(instance.subsystemName)};
  }

  mf::core::SystemBundle const& bundle;
  mf::core::ExpressionTypeBundle types;
};

struct BundleExpansionContext {
  TypedBundle source;
  TypedBundle expanded;
  System nothing;
};

/// Appends a pair of systems and then their instances, depth first: the order of a bundle's vectors.
void expand_bundle_system(BundleExpansionContext const& context, TypedSystem const& source,
                          TypedSystem const& expanded, Expansion& expansion) {
  // A system's own rows and columns come before those of its instances, and instances follow in
  // their stored order. Changing this order would make the matrix disagree with the vectors it is
  // applied to.
  expansion.append(source, expanded);
  auto const& sourceInstances = source.system.subsystemInstances;
  auto const& expandedInstances = expanded.system.subsystemInstances;
  // Instances are paired by position, not by name. With 3 in the source and 2 in the expanded
  // system, the error names the source's third, the first without a partner.
  if (expandedInstances.size() < sourceInstances.size()) {
    throw ModelError(ds::MissingDerivedInstance(sourceInstances.entry(expandedInstances.size()).first));
  }
  for (std::size_t i = 0; i < expandedInstances.size(); ++i) {
    // An instance that the source lacks takes nothing from it, but its states need their rows.
    TypedSystem const counterpart = i < sourceInstances.size()
                                        ? context.source.systemOf(sourceInstances.entry(i).second)
                                        : TypedSystem{context.nothing, source.types};
    expand_bundle_system(context, counterpart, context.expanded.systemOf(expandedInstances.entry(i).second),
                         expansion);
  }
}

/// The two systems exchange their parameter vectors, so each parameter must take the same place in both.
void require_same_parameters(System const& source, System const& expanded) {
  // Goes through the parameters of the source only; the expanded system must hold a parameter at
  // each of these paths, and any that it adds are not compared.
  for (auto const& [path, value] : source.values) {
    auto const* const parameter = value.getIf<mf::core::Parameter>();
    if (!parameter) continue;
    lang::core::Type const& other = expanded.values.at(path).get<mf::core::Parameter>().type;
    // Compares base type and element count but not shape: a 2 by 3 matrix against a vector of 6
    // passes, while a real against an integer of the same size does not.
    if (other.base() != parameter->type.base() || element_count(other) != element_count(parameter->type)) {
      throw ModelError(ds::ParameterTypeChanged(path, parameter->type, other));
    }
  }
}

ExpandData expand_to(System const& source, System const& expanded, CompileSettings const& settings) {
  require_same_parameters(source, expanded);
  // Copies the expanded system, so the result does not depend on the argument, which may be a
  // temporary of the caller.
  ExpandData data{.system = expanded};
  Expansion expansion(settings);
  // The source has been compiled, so only the other system can be at fault.
  mf::core::with_notes(expanded.notes, [&] {
    expansion.append({source, system_types(source, settings.resolver)},
                     {expanded, system_types(expanded, settings.resolver)});
  });
  expansion.finish(data);
  return data;
}

// Lays the values end to end in the order of the system's own entries, whatever the order of the
// given values. A parameter of 2 elements followed by a scalar gives 3 numbers.
std::vector<double> real_parameter_values(ParameterSystem const& parameters) {
  std::vector<double> values;
  for (auto const& [path, value] : parameters.system.values) {
    auto const* parameter = value.getIf<mf::core::Parameter>();
    // Parameters that are not real are skipped before the lookup, so a value missing for one of
    // them is no error.
    if (!parameter || ground_type(parameter->type) != lang::core::type::Id::real) continue;
    auto const given = parameters.values.find(path);
    if (given == parameters.values.end()) throw ModelError(ds::MissingParameterValue(path));
    auto const& elements = given->second.get<lang::core::Array<double>>();
    std::size_t const count = element_count(parameter->type);
    // Checked because a wrong count would shift the values of every parameter that follows.
    if (elements.size().numElements() != count) {
      throw ModelError(ds::WrongParameterValueCount(path, count, elements.size().numElements()));
    }
    values.insert(values.end(), elements.begin(), elements.end());
  }
  return values;
}

}  // namespace

ExpandData make_expand_data(System const& source, boost::function<System()> const& systemGetter,
                            CompileSettings const& settings) {
  bool const allowExtra = false;
  // Without a getter the system expands to itself, so its states are fed by its own selected
  // observables.
  return expand_to(source,
                   systemGetter ? mf::core::AdjustDiagSys()(source, systemGetter(), allowExtra) : source,
                   settings);
}

ExpandData make_bundle_expand_data(mf::core::SystemBundle const& source,
                                   boost::function<mf::core::SystemBundle()> const& bundleGetter,
                                   CompileSettings const& settings) {
  // Must be complete before the context is made, as the context refers to the bundle inside `data`
  // and not to a copy.
  ExpandData data{.systemBundle = bundleGetter ? mf::core::AdjustDiagSys()(source, bundleGetter()) : source};
  require_same_parameters(source.topSystem, data.systemBundle.topSystem);
  BundleExpansionContext const context{
      {source, system_bundle_types(source, settings.resolver)},
      {data.systemBundle, system_bundle_types(data.systemBundle, settings.resolver)}};
  Expansion expansion(settings);
  expand_bundle_system(context, context.source.top(), context.expanded.top(), expansion);
  expansion.finish(data);
  return data;
}

ExpandData make_parameter_expand_data(System const& source,
                                      boost::function<ParameterSystem()> const& parameterSystemGetter,
                                      CompileSettings const& settings) {
  if (!parameterSystemGetter) throw ExpandData::ParameterSystemUnsupported();
  ParameterSystem parameters = parameterSystemGetter();
  bool const allowExtra = true;
  // Replaces the system that the getter gave, so that the expansion and the defaults below both
  // follow the adjusted one.
  parameters.system = mf::core::AdjustDiagSys()(source, parameters.system, allowExtra);
  ExpandData data = expand_to(source, parameters.system, settings);
  // Only this kind of expansion fills the defaults; the other two leave them as they are created.
  data.defaults = real_parameter_values(parameters);
  return data;
}

}  // namespace corvanta::compiler::core
