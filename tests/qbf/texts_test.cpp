/*
 * Checks conversions to and from text: dotted paths into identifiers, UTF-8 to UTF-16 and back,
 * doubles into digits, and exceptions into messages that nest their causes. Malformed paths raise
 * an exception, whereas malformed Unicode is replaced by U+FFFD.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "qbf/exception.hpp"
#include "qbf/identifier.hpp"
#include "qbf/text.hpp"
#include "support/errors.hpp"

namespace qbf {
namespace {

using test::error_text;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Identifier, PathsAreCheckedSplitAndJoined) {
  BasicZtIdPath<1> path = "a.b_2";
  path.append(BasicZtIdPath<0>());
  path.append(BasicZtIdPath<1>("_c"));
  EXPECT_THAT(path.ids(), ElementsAre(ZtId("a"), ZtId("b_2"), ZtId("_c")));

  EXPECT_THAT(error_text([] { ZtId("2x"); }), HasSubstr("'2x' is not an identifier"));
  for (char const* text : {"", "a.", ".a", "a..b", "a b"}) {
    EXPECT_THROW(BasicZtIdPath<1>{text}, MessageException) << text;
  }
}

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
  // The characters take one, two, three and four bytes, and the last becomes a surrogate pair, so
  // 10 bytes give 5 units.
  std::string const narrow = "a\xC2\xB5\xE2\x84\xA6\xF0\x9D\x84\x9E";
  std::u16string const wide = u"a\u00B5\u2126\U0001D11E";
  EXPECT_EQ(utf8_string_to_ustring(narrow), wide);
  EXPECT_EQ(ustring_to_utf8_string(wide), narrow);
  // An overlong form, a stray continuation, a cut sequence; then a lone surrogate.
  EXPECT_EQ(utf8_string_to_ustring("\xC0\x80-\x80-\xE2\x84"), u"\uFFFD-\uFFFD-\uFFFD");
  EXPECT_EQ(ustring_to_utf8_string(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(Text, NumbersAreAsShortAsReadsBack) {
  EXPECT_EQ(number_text(0.1), "0.1");
  // "0.3" would read back as a different double, so 17 digits are needed.
  EXPECT_EQ(number_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(number_text(-0.0), "-0");
  EXPECT_EQ(number_text(-INFINITY), "-Inf");
  EXPECT_EQ(number_text(NAN), "NaN");
}

TEST(Exception, TellsItsMessageAndThenItsCauses) {
  constexpr resource_core::CatalogueEntry entry{"test", "Key", "{1} before {0}, {x}."};
  MessageException inner(entry(1, 2.5));
  inner.addCause(BadGet(typeid(ZtId)));
  MessageException outer(entry("a", std::u16string(u"b")));
  outer.addCause(inner);

  // Each level of causes is indented by two more spaces, `{x}` stays because it is not a number,
  // and the clone must carry the causes along.
  EXPECT_STREQ(outer.clone()->what(), "b before a, {x}.\n  2.5 before 1, {x}.\n    qbf::ZtId");
  EXPECT_EQ(outer.id(), "test:Key");
  EXPECT_NE(dynamic_cast<BadGet const*>(&outer.cause(0).cause(0)), nullptr);
}

}  // namespace
}  // namespace qbf
