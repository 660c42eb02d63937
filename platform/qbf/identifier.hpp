#pragma once

#include <string_view>
#include <vector>

#include "qbf/exception.hpp"
#include "qbf/table_string.hpp"

namespace qbf {

/// An identifier: a letter or underscore, then letters, digits and underscores.
class ZtId : public TextualName<ZtId> {
 public:
  /// Throws a `MessageException` that quotes a text which is no identifier.
  explicit ZtId(std::string_view text);
  ZtId(char const* text) : ZtId(std::string_view(text)) {}
};

namespace detail {

/// Makes the identifier of a text, as a function object.
struct ZtIdCheck {
  ZtId operator()(std::string_view text) const { return ZtId(text); }
};

/// The identifiers between the dots of `text`; none for the empty text. Throws as `ZtId` does.
std::vector<ZtId> parse_ids(std::string_view text);

MessageException id_path_too_short(std::size_t required, std::size_t found);

/// `text`, if it is at least `required` identifiers joined by dots.
TableString checked_id_path(TableString text, std::size_t required);

}  // namespace detail

/// Two dotted texts joined by a dot, or the one that is not empty.
std::string join_dotted(std::string_view head, std::string_view tail);

/// At least `N` identifiers, written with dots between them. Making a shorter one throws.
template <std::size_t N>
class BasicZtIdPath : public TextualName<BasicZtIdPath<N>> {
  using Base = TextualName<BasicZtIdPath<N>>;

 public:
  BasicZtIdPath() : BasicZtIdPath("") {}
  explicit BasicZtIdPath(std::string_view text) : Base(detail::checked_id_path(text, N)) {}
  BasicZtIdPath(char const* text) : BasicZtIdPath(std::string_view(text)) {}
  template <std::size_t M>
  explicit(M < N) BasicZtIdPath(BasicZtIdPath<M> const& other)
      : Base(M < N ? detail::checked_id_path(other.text(), N) : other.text()) {}

  std::vector<ZtId> ids() const { return detail::parse_ids(this->view()); }

  template <std::size_t M>
  void append(BasicZtIdPath<M> const& tail) {
    *this = BasicZtIdPath(join_dotted(this->view(), tail.view()));
  }
};

}  // namespace qbf
