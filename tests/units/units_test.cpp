/*
 * Checks parsing of unit texts, conversion between units and to base units, the text of errors,
 * and use from several threads. Every test gets its units from one helper, which makes a new
 * parser from the default context for each text. Conversions are compared as a factor and an
 * offset, where the converted value is factor * value + offset.
 */
#include "units/units.hpp"

#include <numbers>
#include <thread>
#include <vector>

#include "qbf/exception.hpp"
#include "support/errors.hpp"

namespace unit_manager {
namespace {

using testing::HasSubstr;

UnitExpression unit(qbf::TableString const& text) {
  return DefaultContext::get().context().createParser()->parse(text);
}

TEST(Units, ConvertLinearly) {
  struct Case {
    char const* from;
    char const* to;
    double linear;
    double offset;
  };
  // For degF to degC, (F - 32) * 5 / 9 gives the factor 5 / 9 and the offset -160 / 9, so 212
  // becomes 100. The last two rows cover an empty text, which converts like "1", and blanks around
  // a unit.
  for (auto const& c : {Case{"degC", "K", 1, 273.15}, Case{"K", "degC", 1, -273.15},
                        Case{"degF", "degC", 5.0 / 9, -160.0 / 9}, Case{"km/h", "m/s", 1 / 3.6, 0},
                        Case{"kOhm", "V/A", 1e3, 0}, Case{"fF", "F", 1e-15, 0}, Case{"%", "1", 0.01, 0},
                        Case{"", "1", 1, 0}, Case{" mm ", "m", 1e-3, 0}}) {
    UnitConversion const conversion = unit(c.from).getConversion(unit(c.to), true);
    EXPECT_DOUBLE_EQ(conversion.linear(), c.linear) << c.from;
    EXPECT_NEAR(conversion.offset(), c.offset, 1e-12) << c.from;
    // With `false` the offset is dropped, as a difference of temperatures needs: 10 degC of
    // difference are 10 K.
    EXPECT_EQ(unit(c.from).getConversion(unit(c.to), false).offset(), 0) << c.from;
    // The unit keeps its text as it was given, including the blanks of " mm ".
    EXPECT_EQ(unit(c.from).str(), c.from);
  }
}

TEST(Units, ConvertToBaseUnits) {
  struct Case {
    char const* unit;
    double linear;
    double offset;
  };
  // In kN*mm the prefixes cancel, 1e3 * 1e-3 = 1, while g gets 1e-3 because the base unit of mass
  // is kg.
  for (auto const& c :
       {Case{"1", 1, 0}, Case{"m", 1, 0}, Case{"V", 1, 0}, Case{"g", 1e-3, 0}, Case{"degC", 1, 273.15},
        Case{"kN*mm", 1, 0}, Case{"degree", std::numbers::pi / 180, 0}}) {
    UnitConversion const conversion = unit(c.unit).getFundamentalConversion();
    EXPECT_DOUBLE_EQ(conversion.linear(), c.linear) << c.unit;
    EXPECT_DOUBLE_EQ(conversion.offset(), c.offset) << c.unit;
    // Both parts count: degC has the factor 1 but is no identity, because of its offset.
    EXPECT_EQ(conversion.identity(), c.linear == 1 && c.offset == 0) << c.unit;
  }
}

TEST(Units, ErrorsQuoteTheText) {
  auto const error = [](auto action) { return test::error_text<qbf::MessageException>(action); };
  EXPECT_THAT(error([] { unit("furlongs/blorp"); }), HasSubstr("'furlongs/blorp'"));
  // The explicit length keeps the zero byte in the text. A plain C string would end after "m",
  // which is a valid unit.
  EXPECT_THROW(unit(std::string_view("m\0x", 3)), qbf::MessageException);
  // The library itself would convert the last two, by a reciprocal and by a logarithm.
  for (auto const& pair : {std::pair{"m", "kg"}, std::pair{"s", "Hz"}, std::pair{"lg(re 1 mW)", "W"}}) {
    // Both texts must appear in the message, so that a reader can see which side of the conversion
    // does not fit.
    EXPECT_THAT(error([&] { unit(pair.first).getConversion(unit(pair.second), true); }),
                testing::AllOf(HasSubstr(pair.first), HasSubstr(pair.second)));
  }
  EXPECT_THAT(error([] { unit("lg(re 1 mW)").getFundamentalConversion(); }), HasSubstr("'lg(re 1 mW)'"));
}

// The threads parse the same 199 texts at about the same time, through the shared default context.
// A number in front is part of the unit, so "5 km/s" converts to m/s with the factor 5000. The
// `jthread` destructors join before the test ends.
TEST(Units, ServeManyThreads) {
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 1; i < 200; ++i) {
        EXPECT_DOUBLE_EQ(unit(std::to_string(i) + " km/s").getConversion(unit("m/s"), true).linear(),
                         1e3 * i);
      }
    });
  }
}

}  // namespace
}  // namespace unit_manager
