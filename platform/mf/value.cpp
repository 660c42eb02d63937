/*
 * Looks up values by path and picks out the expression or origin that a value holds. The visitors
 * test for a member by its name, so a new kind of value takes part as soon as it has a member so
 * named.
 */
#include "mf/value.hpp"

#include <algorithm>

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace mf::core {

bool hasFlag(Flags const& flags, qbf::ZtId const& flag) {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

qbf::ZtId const& MFFlagStrings::initialFlag() {
  static qbf::ZtId const flag("INITIAL");
  return flag;
}

std::size_t position_of(Values const& values, ValuePath const& path) {
  std::size_t const position = values.position(path);
  if (position == Values::npos) throw ModelError(messages::UndefinedPath(path));
  return position;
}

Expression const* defining_expression(Value const& value) {
  return value.visit([](auto const& held) -> Expression const* {
    // The pointer leads into storage that copies of the value share, so it must not outlive the
    // last of them.
    if constexpr (requires { held.expression; }) return &held.expression;
    return nullptr;
  });
}

Expression const* typing_expression(Value const& value) {
  return value.visit([&](auto const& held) -> Expression const* {
    if constexpr (requires { held.initial_value; }) return &held.initial_value;
    if constexpr (requires { held.hist; }) return &held.hist;
    return defining_expression(value);
  });
}

Expression const* intermediate_definition(Values const& values, ValuePath const& path) {
  auto const* const intermediate = value_of(values, path).getIf<Intermediate>();
  return intermediate ? &intermediate->expression : nullptr;
}

boost::optional<Origin> origin_of(Value const& value) {
  return value.visit([](auto const& held) -> boost::optional<Origin> {
    // A mode has a set `origins` instead, and so gives none.
    if constexpr (requires { held.origin; }) return held.origin;
    return boost::none;
  });
}

}  // namespace mf::core
