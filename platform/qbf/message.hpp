#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qbf/table_string.hpp"
#include "qbf/text.hpp"

namespace resource_core {

/// A message of a catalogue with its arguments.
struct BaseMsgID {
  std::vector<std::string> arguments;
  std::string catalogue;
  std::string key;
  std::string sentence;
};

/// One line of a catalogue. Each library lists its lines in its `messages.hpp`.
struct CatalogueEntry {
  std::string_view catalogue;
  std::string_view key;
  std::string_view sentence;  ///< "{0}" to "{9}" stand for the arguments.

  template <class... Arguments>
  BaseMsgID operator()(Arguments const&... arguments) const {
    return {{qbf::to_text(arguments)...}, std::string(catalogue), std::string(key), std::string(sentence)};
  }
};

}  // namespace resource_core

namespace qbf {

/// Identifies a message: its catalogue, a colon and its key.
class MessageId : public TextualName<MessageId> {
 public:
  MessageId() = default;
  explicit MessageId(TableString text) : TextualName(std::move(text)) {}
};

/// Something to tell a person.
class Message {
 public:
  Message(resource_core::BaseMsgID record) : record_(std::move(record)) {}

  MessageId id() const { return MessageId(record_.catalogue + ':' + record_.key); }
  std::string const& key() const { return record_.key; }
  std::vector<std::string> const& arguments() const { return record_.arguments; }
  /// The catalogue's sentence with the arguments filled in.
  std::string text() const;

 private:
  resource_core::BaseMsgID record_;
};

}  // namespace qbf
