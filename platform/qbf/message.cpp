/*
 * Fills a sentence's holes in one pass, so braces inside an argument are not expanded.
 */
#include "qbf/message.hpp"

namespace qbf {

std::string Message::text() const {
  std::string text;
  for (std::string_view rest = record_.sentence; !rest.empty();) {
    // A character below '0' converts to a huge index and stays literal.
    bool const isHole = rest.size() >= 3 && rest[0] == '{' && rest[2] == '}' &&
                        static_cast<std::size_t>(rest[1] - '0') < record_.arguments.size();
    text += isHole ? std::string_view(record_.arguments[rest[1] - '0']) : rest.substr(0, 1);
    rest.remove_prefix(isHole ? 3 : 1);
  }
  return text;
}

}  // namespace qbf
