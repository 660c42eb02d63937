#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace qbf {

/// Conversions between UTF-8 and UTF-16. What is ill-formed becomes U+FFFD.
std::u16string utf8_string_to_ustring(std::string_view text);
std::string ustring_to_utf8_string(std::u16string_view text);

/// The shortest text that reads back as exactly `value`; "Inf", "-Inf" or "NaN" if it is not finite.
std::string number_text(double value);

/// What streaming `value` writes.
template <class T>
std::string to_text(T const& value) {
  std::ostringstream out;
  out << value;
  return std::move(out).str();
}
inline std::string to_text(std::u16string const& value) { return ustring_to_utf8_string(value); }
inline std::string to_text(double value) { return number_text(value); }

}  // namespace qbf
