/*
 * Rewrites UTF-16 paths to slash form and takes extensions from them, splitting at slashes only.
 */
#include "qbf/filesystem.hpp"

#include <algorithm>

namespace fl::filesystem::detail {

std::u16string make_native_form(std::u16string_view path, bool trim) {
  std::u16string native(path);
  std::replace(native.begin(), native.end(), u'\\', u'/');
  while (trim && native.size() > 1 && native.back() == u'/') native.pop_back();
  return native;
}

std::u16string extract_extension(std::u16string_view path) {
  // Without a slash, `npos + 1` wraps to 0, so the whole path is the name.
  std::u16string_view const name = path.substr(path.rfind(u'/') + 1);
  std::size_t const dot = name.rfind(u'.');
  return dot == 0 || dot == std::u16string_view::npos ? u"" : std::u16string(name.substr(dot));
}

}  // namespace fl::filesystem::detail
