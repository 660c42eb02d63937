#include <ostream>

#include "mf/nodes.hpp"

namespace mf::core {
namespace {

constexpr int maxDepth = 5;
constexpr std::size_t maxListed = 6;

char const* infix_symbol(lang::core::op::Id id) {
  using enum lang::core::op::Id;
  switch (id) {
    case sum: return " + ";
    case difference: return " - ";
    case product: return " * ";
    case quotient: return " / ";
    default: return nullptr;
  }
}

void write_head(std::ostream& out, Expression const& e) {
  visit(
      qbf::Overloaded{
          [&](auto const&) { out << e.id(); },
          [&](Constant const& constant) {
            lang::core::Type const type = value_type(constant);
            bool const isShort = !type.isTuple() && element_count(type) <= maxListed;
            isShort ? out << constant : out << type;
          },
          [&](Colon const& colon) { out << colon.start << ':' << colon.step << ':' << colon.stop; },
          [&](Op const& node) { out << node.id; }, [&](Call const& call) { out << call.function; },
          [&](ExternalCall const& call) { out << call.function; },
          [&](ValuePath const& path) { out << path; }, [&](SubsystemValuePath const& path) { out << path; }},
      e);
}

/// The recursion ends at `maxDepth`.
void write(std::ostream& out, Expression const& tagged, int depth) {
  Expression const& e = untagged(tagged);
  auto const operands = e.operands();
  if (operands.empty()) return write_head(out, e);
  if (depth == maxDepth) {
    out << "...";
    return;
  }
  char const* const symbol = e.is<Op>() ? infix_symbol(e.get<Op>().id) : nullptr;
  bool const needsParentheses = !symbol || depth > 0;
  if (!symbol) write_head(out, e);
  out << (needsParentheses ? "(" : "");
  for (std::size_t i = 0; i < std::min(operands.size(), maxListed); ++i) {
    out << (i == 0 ? "" : symbol ? symbol : ", ");
    write(out, operands[i], depth + 1);
  }
  out << (operands.size() > maxListed ? " ..." : "") << (needsParentheses ? ")" : "");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, ExpressionKind kind) {
#define MF_NAME(enumerator, Node) #Node,
  constexpr std::array names{MF_EXPRESSION_KINDS(MF_NAME)};
#undef MF_NAME
  return out << names.at(static_cast<std::size_t>(kind));
}

std::ostream& operator<<(std::ostream& out, Expression const& e) {
  if (e.empty()) return out << "(no expression)";
  write(out, e, 0);
  return out;
}

}  // namespace mf::core
