#pragma once

#include "qbf/identifier.hpp"
#include "qbf/table_string.hpp"

namespace lang::core {

/// The dotted name of a component that holds values. Any text makes one, the empty text too.
class ContainerPath : public qbf::TextualName<ContainerPath> {
 public:
  ContainerPath() = default;
  explicit ContainerPath(qbf::TableString text) : TextualName(std::move(text)) {}
};

/// The dotted name of a value: its container, then its own name. Any text makes one, the empty text too.
class ValuePath : public qbf::TextualName<ValuePath> {
 public:
  ValuePath() = default;
  explicit ValuePath(qbf::TableString text) : TextualName(std::move(text)) {}
  ValuePath(char const* text) : TextualName(text) {}
  ValuePath(std::string const& text) : TextualName(text) {}
  /// The last identifier is the value's name, and those before it are its containers.
  explicit ValuePath(qbf::BasicZtIdPath<1> const& ids) : TextualName(ids.text()) {}

  /// The container: everything before the last dot.
  ContainerPath head() const {
    std::size_t const dot = view().rfind('.');
    return ContainerPath(view().substr(0, dot == std::string_view::npos ? 0 : dot));
  }
};

}  // namespace lang::core
