/*
 * Encodes a call of a subsystem's method as a path and a list of constant arguments, and decodes
 * both again. `class_and_method_from` undoes `subsystem_call_path`, and `share_of` undoes
 * `subsystem_call_arguments`, so each pair must change together.
 */
#include "method/subsystem_call.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::Array;
using lang::core::Constant;

/// A call path is this, then the subsystem's path, then the method's name.
constexpr std::string_view prefix = "subsystem__call.";

}  // namespace

qbf::BasicZtIdPath<1> subsystem_call_path(qbf::ZtId const& methodName,
                                          qbf::BasicZtIdPath<1> const& subsystemName) {
  return qbf::BasicZtIdPath<1>(std::string(prefix) +
                               qbf::join_dotted(subsystemName.view(), methodName.view()));
}

bool is_subsystem_call_path(qbf::BasicZtIdPath<1> const& path) {
  // The last dot must lie beyond the prefix, whose own dot is at 15 of its 16 characters, with a
  // subsystem name between. In `subsystem__call.A.f` it is at 17, which passes; in
  // `subsystem__call.f` it is at 15, which does not.
  return path.view().starts_with(prefix) && path.view().rfind('.') > prefix.size();
}

std::pair<qbf::BasicZtIdPath<1>, qbf::ZtId> class_and_method_from(qbf::BasicZtIdPath<1> const& path) {
  if (!is_subsystem_call_path(path)) throw qbf::InternalException("NoSubsystemCall", path.str());
  std::string_view const names = path.view().substr(prefix.size());
  // A subsystem's path may contain dots itself, so the last one is the separator: `A.B.f` gives
  // `A.B` and `f`.
  std::size_t const dot = names.rfind('.');
  return {qbf::BasicZtIdPath<1>(names.substr(0, dot)), qbf::ZtId(names.substr(dot + 1))};
}

mf::core::Expressions subsystem_call_arguments(std::vector<std::size_t> const& offsets,
                                               std::vector<std::size_t> const& sizes,
                                               std::size_t const& constantOffset,
                                               std::size_t const& constantCount, std::size_t instance) {
  // The arguments have no names, so `share_of` finds them by this order.
  return {Constant(Array(offsets)), Constant(Array(sizes)), Constant(constantOffset), Constant(constantCount),
          Constant(instance)};
}

SubsystemShare share_of(mf::core::ExternalCall const& call) {
  auto const argument = [&](std::size_t i) -> Constant const& {
    // A missing operand and one that is no constant both become null, which `qbf::expect` rejects.
    return qbf::expect(i < call.operands.size() ? call.operands[i].getIf<Constant>() : nullptr);
  };
  auto const numbers = [&](std::size_t i) {
    auto const& array = argument(i).get<Array<std::size_t>>();
    return std::vector(array.begin(), array.end());
  };
  return {numbers(0), numbers(1), argument(2).get<std::size_t>(), argument(3).get<std::size_t>(),
          argument(4).get<std::size_t>()};
}

}  // namespace corvanta::compiler::core
