#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <boost/optional/optional.hpp>

#include "mf/nodes.hpp"
#include "qbf/one_of.hpp"
#include "qbf/sequence_map.hpp"

namespace mf::core {

/// Names that earlier stages attach to variables, equations and asserts.
using Flags = qbf::SharedVector<qbf::ZtId>;
bool hasFlag(Flags const& flags, qbf::ZtId const& flag);

struct MFFlagStrings {
  /// Marks an assert that is checked once, on the initial state.
  static qbf::ZtId const& initialFlag();
};

/// How firmly an initial value or an initial equation is meant.
struct Priority {
  enum Type : std::uint32_t { none = 0, low = 1, high = 2 };
};

/// A set of ground types.
class TypeSet {
 public:
  explicit constexpr TypeSet(lang::core::type::Id id) : bits_(bit(id)) {}
  static constexpr TypeSet allTypes() { return TypeSet(~0U); }
  /// boolean, int32 and uint32.
  static constexpr TypeSet cardinalTypes() { return TypeSet(~bit(lang::core::type::Id::real)); }

  constexpr bool has(lang::core::type::Id id) const { return (bits_ & bit(id)) != 0; }

 private:
  explicit constexpr TypeSet(unsigned bits) : bits_(bits) {}
  static constexpr unsigned bit(lang::core::type::Id id) { return 1U << static_cast<unsigned>(id); }

  unsigned bits_;
};

/// The bounds within which an initial value is looked for.
struct Range {
  Expression min;
  Expression max;
};

/// What is known of a value that a transform introduced in place of the user's own.
struct TransformInfo {
  std::u16string description;
  std::u16string object;  ///< The dotted path of the component that it belongs to.
  unsigned note = Origin::MAX_NOTE;
  bool excludeRange = false;  ///< Leaves a discrete value out of the initial ranges.
};

/// A named constant.
struct ConstantValue {
  Constant value;
};

/// A number that is given when the simulation starts.
struct Parameter {
  lang::core::Type type;
  boost::optional<Origin> origin;
};

/// A number that the engine computes from the parameters, once.
struct DerivedParameter {
  Expression expression;
  boost::optional<Origin> origin;
};

/// A state, differential or algebraic. It has the type of its initial value.
struct Continuous {
  Expression initial_value;
  Priority::Type priority = Priority::none;
  Flags flags;
  boost::optional<Origin> origin;
  boost::optional<TransformInfo> info;
  boost::optional<Range> initial_range;
};

/// A discrete value that events assign to. An earlier stage turns it into a `DiscreteExplicit`.
struct Discrete {
  Expression initial_value;
  boost::optional<Origin> origin;
};

struct Input {
  lang::core::Type type;
  qbf::TableString unit = "1";
};

/// A choice that the engine holds fixed between events.
struct Mode {
  Expression expression;
  std::set<Origin> origins;

  static constexpr TypeSet supported_types() { return TypeSet::cardinalTypes(); }
};

/// `expr` as it was `tau` ago, and `hist` before the start. It has the type of `hist`, since `expr` may use
/// the delayed value itself.
struct Delayed {
  Expression expr;
  Expression tau;
  Expression hist;
  Expression taumax;
  boost::optional<Origin> origin;
};

/// A value that changes only at events. It has the type of its initial value.
struct DiscreteExplicit {
  Expression initial_value;
  /// The next value; or a Join of a value and a flag for the first slot, then the same for the second.
  Expression update;
  Priority::Type priority = Priority::none;
  boost::optional<Origin> origin;
  boost::optional<TransformInfo> info;
  boost::optional<Range> initial_range;
};

/// An expression that the engine evaluates at events and holds in between.
struct Cache {
  Expression expression;
};

/// A name for an expression.
struct Intermediate {
  Expression expression;
  boost::optional<Origin> origin;
};

/// A boolean scalar that is true at `offset`, `offset + period`, ...
struct SampleHit {
  double period = 0;
  double offset = 0;
};

// clang-format off
enum class ValueKind {
  constant, parameter, derivedParameter, continuous, discrete, input, mode, delayed, discreteExplicit, cache,
  intermediate, sampleHit
};
// clang-format on

/// What a path of a system names. Copies share it.
class Value {
  using Held = qbf::OneOf<ValueKind, ConstantValue, Parameter, DerivedParameter, Continuous, Discrete, Input,
                          Mode, Delayed, DiscreteExplicit, Cache, Intermediate, SampleHit>;

 public:
  template <std::convertible_to<Held> T>
  Value(T value) : held_(std::make_shared<Held const>(std::move(value))) {}

  ValueKind id() const { return held_->id(); }
  template <class T>
  bool is() const {
    return getIf<T>() != nullptr;
  }
  template <class T>
  T const* getIf() const {
    return held_->getIf<T>();
  }
  /// Throws `qbf::BadGet` naming `T` if the value is of another kind.
  template <class T>
  T const& get() const {
    return held_->get<T>();
  }
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    return held_->visit(std::forward<Visitor>(visitor));
  }
  /// Whether `other` is a copy of this value.
  bool isCopyOf(Value const& other) const { return held_ == other.held_; }

 private:
  std::shared_ptr<Held const> held_;
};

using Values = qbf::SequenceMap<ValuePath, Value>;

/// The place of `path` among `values`, and its value. Both throw a `ModelError` that names an undefined path.
std::size_t position_of(Values const& values, ValuePath const& path);
inline Value const& value_of(Values const& values, ValuePath const& path) {
  return values.entry(position_of(values, path)).second;
}

/// The expression that a derived parameter, a mode, a cache or an intermediate stands for; else null.
Expression const* defining_expression(Value const& value);

/// The expression from which a value takes its type: the defining one, the initial value or the history.
/// Null for a value that declares its type.
Expression const* typing_expression(Value const& value);

/// The definition of the intermediate that a path or an expression names; null if it is anything else.
Expression const* intermediate_definition(Values const& values, ValuePath const& path);
inline Expression const* intermediate_definition(Values const& values, Expression const& e) {
  return e.is<ValuePath>() ? intermediate_definition(values, e.get<ValuePath>()) : nullptr;
}

/// The value's origin, if its kind has a single one.
boost::optional<Origin> origin_of(Value const& value);

}  // namespace mf::core
