#pragma once

#include <iosfwd>
#include <tuple>

#include "lang/path.hpp"
#include "qbf/identifier.hpp"
#include "qbf/one_of.hpp"

namespace mf::core {

/// The name of a subsystem instance within its parent.
class SubsystemId : public qbf::TextualName<SubsystemId> {
 public:
  explicit SubsystemId(qbf::BasicZtIdPath<1> const& ids) : TextualName(ids.text()) {}
  SubsystemId(char const* text) : SubsystemId(qbf::BasicZtIdPath<1>(text)) {}
};

/// The container that an instance's values lie in.
inline lang::core::ContainerPath from(SubsystemId const& id) { return lang::core::ContainerPath(id.text()); }

/// A value of a subsystem instance, as its parent names it.
struct SubsystemValuePath {
  SubsystemId instance;
  lang::core::ValuePath path;

  auto attributes() const { return std::tie(instance, path); }
  friend bool operator==(SubsystemValuePath const&, SubsystemValuePath const&) = default;
  friend std::size_t hash_value(SubsystemValuePath const& p) {
    return qbf::hash_mix(hash_value(p.instance), hash_value(p.path));
  }
};

enum class PathKind { value = 0, subsystemValue = 1 };

/// A value of the system or of one of its instances.
struct GeneralValuePath : qbf::OneOf<PathKind, lang::core::ValuePath, SubsystemValuePath> {
  using OneOf::OneOf;
};

/// The time of the simulation, as an expression and as a variable.
struct Time {
  auto attributes() const { return std::tie(); }
  friend bool operator==(Time, Time) { return true; }
  friend std::size_t hash_value(Time) { return 0; }
};

/// A value (order 0) or its time derivative (order 1).
struct GeneralValuePathVar {
  GeneralValuePath path;
  unsigned order = 0;

  friend bool operator==(GeneralValuePathVar const&, GeneralValuePathVar const&) = default;
  friend std::size_t hash_value(GeneralValuePathVar const& v) { return hash_value(v.path) + v.order; }
};

enum class VarKind { time = 0, value = 1 };

/// Something to differentiate by.
struct Var : qbf::OneOf<VarKind, Time, GeneralValuePathVar> {
  using OneOf::OneOf;
  explicit Var(GeneralValuePath path, unsigned order = 0)
      : OneOf(GeneralValuePathVar{std::move(path), order}) {}
};

std::ostream& operator<<(std::ostream& out, SubsystemValuePath const& path);
std::ostream& operator<<(std::ostream& out, GeneralValuePath const& path);
std::ostream& operator<<(std::ostream& out, Var const& variable);

}  // namespace mf::core
