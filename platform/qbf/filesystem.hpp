#pragma once

#include <string>
#include <string_view>

namespace fl::filesystem::detail {

/// `path` with slashes for backslashes; with `trim` also without the slashes at its end, unless it is the
/// root.
std::u16string make_native_form(std::u16string_view path, bool trim);

/// The file name of a native path from its last dot on; empty if it has no dot after its first character.
std::u16string extract_extension(std::u16string_view path);

}  // namespace fl::filesystem::detail
