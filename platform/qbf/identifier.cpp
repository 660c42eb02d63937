/*
 * Checks identifiers and dotted paths of them. The header's constructors pass their text through
 * these checks before the base class receives it, so a bad text throws a `MessageException` and no
 * object comes into being.
 */
#include "qbf/identifier.hpp"

#include <algorithm>

#include "qbf/messages.hpp"

namespace qbf {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_letter_or_digit(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

std::string_view checked_id(std::string_view text) {
  if (text.empty() || !is_letter(text.front()) ||
      !std::all_of(text.begin(), text.end(), is_letter_or_digit)) {
    throw MessageException(messages::InvalidId(text));
  }
  return text;
}

}  // namespace

ZtId::ZtId(std::string_view text) : TextualName(checked_id(text)) {}

std::string join_dotted(std::string_view head, std::string_view tail) {
  std::string text(head);
  if (!head.empty() && !tail.empty()) text += '.';
  return text += tail;
}

namespace detail {

std::vector<ZtId> parse_ids(std::string_view text) {
  std::vector<ZtId> ids;
  // `start` may equal the size, so that a trailing dot yields an empty last piece: for "a." it
  // goes from 0 to 2, and `ZtId` throws.
  for (std::size_t start = 0; !text.empty() && start <= text.size();) {
    std::size_t const stop = std::min(text.find('.', start), text.size());
    ids.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return ids;
}

MessageException id_path_too_short(std::size_t required, std::size_t found) {
  return MessageException(messages::IdPathTooShort(required, found));
}

// Parsing rejects malformed pieces even when `required` is 0; the empty text has no identifiers
// and passes only then.
TableString checked_id_path(TableString text, std::size_t required) {
  std::size_t const found = parse_ids(text.view()).size();
  if (found < required) throw id_path_too_short(required, found);
  return text;
}

}  // namespace detail
}  // namespace qbf
