/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and prints numbers. In either
 * direction a loop calls the `take_code_point` for its input, which removes one code point, or one
 * ill-formed piece, from the front of the view; the loop then encodes what it got in the other
 * form. Each call needs a view that is not empty and removes at least one unit, so the loops end
 * on any input.
 */
#include "qbf/text.hpp"

#include <bit>
#include <charconv>
#include <cmath>

namespace qbf {
namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr char32_t firstSupplementary = 0x10000;
constexpr char32_t lastCodePoint = 0x10FFFF;
constexpr char16_t highSurrogates = 0xD800;
constexpr char16_t lowSurrogates = 0xDC00;

bool is_high_surrogate(char32_t c) { return c >> 10 == highSurrogates >> 10; }
bool is_low_surrogate(char32_t c) { return c >> 10 == lowSurrogates >> 10; }
bool is_surrogate(char32_t c) { return is_high_surrogate(c) || is_low_surrogate(c); }
int utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < firstSupplementary ? 3 : 4; }

char32_t take_code_point(std::string_view& text) {
  auto const lead = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  // The leading ones of the first byte give the length: 0xE2 is 11100010, so three bytes, of which
  // `0x7F >> 3` keeps the low four bits. A single one marks a continuation byte, which cannot
  // lead.
  int const length = std::countl_one(lead);
  if (length == 0) return lead;
  if (length == 1 || length > 4) return replacement;
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i, text.remove_prefix(1)) {
    // The byte that breaks the sequence is not removed, so the next call reads it as a lead of its
    // own.
    if (text.empty() || (text.front() & 0xC0) != 0x80) return replacement;
    c = c << 6 | (text.front() & 0x3F);
  }
  // The length test catches overlong forms: 0xC0 0x80 decodes to 0, which needs one byte and not
  // two.
  return utf8_length(c) != length || is_surrogate(c) || c > lastCodePoint ? replacement : c;
}

char32_t take_code_point(std::u16string_view& text) {
  char32_t const first = text.front();
  text.remove_prefix(1);
  if (!is_surrogate(first)) return first;
  // Only the first unit is gone here, so whatever follows a lone surrogate is still read.
  if (!is_high_surrogate(first) || text.empty() || !is_low_surrogate(text.front())) return replacement;
  char32_t const second = text.front();
  text.remove_prefix(1);
  // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return firstSupplementary + ((first - highSurrogates) << 10) + (second - lowSurrogates);
}

}  // namespace

std::u16string utf8_string_to_ustring(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  while (!text.empty()) {
    char32_t const c = take_code_point(text);
    if (c < firstSupplementary) {
      result += static_cast<char16_t>(c);
    } else {
      result += static_cast<char16_t>(highSurrogates + ((c - firstSupplementary) >> 10));
      result += static_cast<char16_t>(lowSurrogates + (c & 0x3FF));
    }
  }
  return result;
}

std::string ustring_to_utf8_string(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    char32_t const c = take_code_point(text);
    int const length = utf8_length(c);
    // The cast keeps the low byte, so `0xFF00 >> length` supplies the leading ones. For 0x20AC the
    // length is 3: 0xE0 | 2 gives 0xE2, and the loop adds 0x82 and 0xAC.
    result += static_cast<char>(length == 1 ? c : 0xFF00 >> length | c >> 6 * (length - 1));
    for (int i = length - 2; i >= 0; --i) result += static_cast<char>(0x80 | (c >> 6 * i & 0x3F));
  }
  return result;
}

std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room.
  char buffer[32];
  return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

}  // namespace qbf
