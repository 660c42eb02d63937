/*
 * Writes expressions as text for messages, cut in depth and width so that even a huge graph gives
 * a bounded number of nodes. `write` recurses from the top, putting the four basic arithmetic
 * operators between their operands and giving other nodes a head with a list in parentheses.
 * `write_head` writes a name or, for nodes such as constants and paths, the content;
 * `write_attributes` follows the operands.
 */
#include <array>
#include <ostream>

#include "mf/nodes.hpp"

namespace mf::core {
namespace {

// The root has depth 0. At depth 5 a node with operands becomes "...", while one without is still
// written.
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

char const* name_of(lang::core::Reduction kind) {
  // Indexed by the enumerator's number, so the order must follow `Reduction`; a number past the
  // end makes `at` throw.
  constexpr std::array names{"sum", "product", "any", "all", "min", "max"};
  return names.at(static_cast<std::size_t>(kind));
}

char const* name_of(lang::core::Extremum kind) { return kind == lang::core::Extremum::min ? "min" : "max"; }

/// What a node holds besides its operands, as in "Accum(v; 2, sum)", so that a message tells nodes apart.
void write_attributes(std::ostream& out, Expression const& e) {
  // The first lambda takes what no other names, so a node type not listed here is written without
  // its attributes.
  visit(qbf::Overloaded{
            [](auto const&) {},
            [&](Accum const& node) { out << "; " << node.dimension << ", " << name_of(node.kind); },
            [&](Extrema const& node) { out << "; " << node.dimension << ", " << name_of(node.kind); },
            [&](Extract const& node) { out << "; " << node.position; },
            [&](Concatenate const& node) { out << "; " << node.dimension; },
            [&](Reshape const& node) { out << "; " << node.size; },
            [&](Repmat const& node) { out << "; " << node.counts; },
            [&](Conversion const& node) { out << "; " << node.type; }},
        e);
}

void write_head(std::ostream& out, Expression const& e) {
  visit(
      qbf::Overloaded{
          [&](auto const&) { out << e.id(); },
          [&](Constant const& constant) {
            lang::core::Type const type = value_type(constant);
            // A vector of 6 elements is written out; one of 7, or a tuple, gives just its type.
            bool const isShort = !type.isTuple() && element_count(type) <= maxListed;
            isShort ? out << constant : out << type;
          },
          [&](Colon const& colon) { out << colon.start << ':' << colon.step << ':' << colon.stop; },
          [&](Eye const& eye) { out << "Eye(" << eye.size << ')'; },
          [&](UniformArray const& array) {
            out << "UniformArray(" << array.value << "; " << array.size << ')';
          },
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
  // Nested infix nodes always get parentheses, so precedence plays no part: (a + b) * c, but also
  // (a * b) + c.
  bool const needsParentheses = !symbol || depth > 0;
  if (!symbol) write_head(out, e);
  out << (needsParentheses ? "(" : "");
  for (std::size_t i = 0; i < std::min(operands.size(), maxListed); ++i) {
    out << (i == 0 ? "" : symbol ? symbol : ", ");
    write(out, operands[i], depth + 1);
  }
  out << (operands.size() > maxListed ? " ..." : "");
  write_attributes(out, e);
  out << (needsParentheses ? ")" : "");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, ExpressionKind kind) {
#define MF_NAME(enumerator, Node) #Node,
  // Comes from the same list that numbers the kinds, so names and numbers cannot drift apart.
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
