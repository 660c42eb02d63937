#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "mf/value.hpp"

namespace mf::core {

/// The bits of `ObservableFlags`.
enum class ObservableFlag : unsigned {
  output = 1U << 0,  ///< An output of the system.
  marked = 1U << 1,  ///< Means nothing here; the engine gets it as `flagBit1`.
  /// Takes part in the regularization. It is split into an offset and a part that is linear with constant
  /// coefficients, and **loses whatever is not affine in that way**, in every method that reports it.
  decomposed = 1U << 2,
  used = 1U << 4,              ///< Counts as used although no mass coefficient names it.
  frequency = 1U << 6,         ///< Solved for in the frequency domain (`flagBit6`).
  partialFrequency = 1U << 7,  ///< Solved for there in part (`flagBit7`).
  selected = 1U << 8           ///< Carried over to a derived system (`flagBit8`).
};

class ObservableFlags {
 public:
  constexpr ObservableFlags() = default;
  constexpr ObservableFlags(ObservableFlag flag) : value_(static_cast<unsigned>(flag)) {}
  explicit constexpr ObservableFlags(unsigned value) : value_(value) {}

  constexpr unsigned value() const { return value_; }
  constexpr bool has(ObservableFlag flag) const { return (value_ & static_cast<unsigned>(flag)) != 0; }

 private:
  unsigned value_ = 0;
};

constexpr ObservableFlags operator|(ObservableFlags a, ObservableFlag b) {
  return ObservableFlags(a.value() | static_cast<unsigned>(b));
}
constexpr ObservableFlags operator|(ObservableFlag a, ObservableFlag b) { return ObservableFlags(a) | b; }

/// Where an observable's nominal size came from.
struct NominalSource {
  enum Type : std::uint32_t { none = 0, derived = 1, model = 2, local = 3 };
};

/// A quantity that the user can look at.
struct Observable {
  ObservableFlags flags;
  Expression expression;
  qbf::TableString unit = "1";      ///< The unit of `expression`.
  qbf::TableString compUnit = "1";  ///< The unit in which a state of the same path is computed.
  Priority::Type priority = Priority::none;
  Expression initial_value;
  double abstol = 1e-6;
  NominalSource::Type nominalSource = NominalSource::none;
  boost::optional<unsigned> description;  ///< A note.
  boost::optional<Origin> origin;
};

/// `expression` is zero at all times.
struct Equation {
  Expression expression;
  Flags flags;
};

/// `expression` is zero at all times, as the equations imply; a solver may project onto it.
struct ConstraintEquation {
  Expression expression;
  Flags flags;
};

/// `expression` is zero at the start.
struct InitialEquation {
  Expression expression;
  Flags flags;
  Priority::Type priority = Priority::none;
};

/// A moment that an earlier stage has already turned into updates; this stage only carries it along.
struct Event {
  Expression condition;
};

/// `pred` holds, or the engine reports the message.
struct Assert {
  Expression pred;
  lang::core::AssertType type = lang::core::AssertType::error;
  qbf::MessageId id;
  std::u16string msg;
  Flags flags;

  friend bool operator==(Assert const&, Assert const&) = default;
};

struct ZcType {
  enum Type : std::uint32_t { either = 0, rising = 1, falling = 2 };
};

/// The engine finds the moments at which `expression` changes its sign.
struct ZeroCrossing {
  Expression expression;
  ZcType::Type type = ZcType::either;
  std::set<Origin> origins;
};

/// Sets the parameter `name` of a subsystem to `value`, an expression of the parent.
struct InstanceArgument {
  ValuePath name;
  Expression value;
};

struct SubsystemInstance {
  qbf::BasicZtIdPath<1> subsystemName;
  std::vector<InstanceArgument> initList;
  boost::optional<Origin> origin;
};

using Observables = qbf::SequenceMap<ValuePath, Observable>;
using SubsystemInstances = qbf::SequenceMap<SubsystemId, SubsystemInstance>;

/// A system of equations. Every member is shared between copies, so a changed copy is cheap to make.
struct System {
  Values values;
  Observables observables;
  SubsystemInstances subsystemInstances;
  qbf::SharedVector<Equation> equations;
  qbf::SharedVector<ConstraintEquation> constraint_equations;
  qbf::SharedVector<InitialEquation> initial_equations;
  qbf::SharedVector<Event> events;
  qbf::SharedVector<Assert> asserts;
  qbf::SharedVector<ZeroCrossing> zcs;
  boost::optional<Origin> origin;
  Notes notes;
};

using Subsystems = qbf::SequenceMap<qbf::BasicZtIdPath<1>, System>;

/// A system together with the systems that its instances, and theirs, name.
struct SystemBundle {
  System topSystem;
  Subsystems subsystems;
};

}  // namespace mf::core
