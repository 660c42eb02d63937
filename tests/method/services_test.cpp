/*
 * Checks the helpers around the method compiler: the table of strings, the converters of flags and
 * file names, the log of entries by name, and the running totals of compiles. The log and the
 * totals are shared by the whole process, so their tests either clear the state first or compare
 * it before and after. `on_four_threads` runs the same work concurrently to show that no update is
 * lost.
 */
#include <optional>
#include <thread>

#include <gmock/gmock.h>

#include "method/converters.hpp"
#include "method/mode_fcn.hpp"
#include "method/statistics.hpp"
#include "method/string_table.hpp"
#include "mf/system_builder.hpp"
#include "qbf/filesystem.hpp"

namespace corvanta::compiler::core {
namespace {

// Each jthread joins when the vector is destroyed, so all work is finished on return. The callable
// is copied for each thread, but what it captures by reference is shared.
template <class Work>
void on_four_threads(Work work) {
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(work);
}

TEST(StringTable, KeepsEachTextOnceAndInPlace) {
  // Held in an optional so that the original can be destroyed while its copy lives on.
  std::optional<StringTable> table(std::in_place);
  char const* const first = (*table)(u"Ω");
  StringTable copy = *table;
  table.reset();
  // Adds enough texts to make the table grow, which must not move `first`.
  for (int i = 0; i < 10'000; ++i) copy(std::to_string(i));
  EXPECT_STREQ(first, "\xCE\xA9");
  // This compares pointers, not characters: equal text must give the same address, even through a
  // copy of the table.
  EXPECT_EQ(copy("\xCE\xA9"), first);
  EXPECT_EQ(copy(ValuePath("a.b")), copy(u"a.b"));
  EXPECT_STREQ(copy(""), "");
  // The byte FF is never valid in UTF-8 and is replaced by U+FFFD, encoded as EF BF BD.
  EXPECT_STREQ(copy("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(Converters, ReadTheFlagsThatTheEngineKnows) {
  EXPECT_EQ(get_equation_flags({"NODAL", "other", "SLF"}), TV_EQUATION_NODAL | TV_EQUATION_SLF);
  EXPECT_EQ(get_equation_domain({"SLF"}), TV_DOMAIN_ANY);
  EXPECT_EQ(get_equation_domain({"FREQUENCY"}), TV_DOMAIN_FREQUENCY);
  // Naming both domains restricts nothing, just like naming neither.
  EXPECT_EQ(get_equation_domain({"FREQUENCY", "TIME"}), TV_DOMAIN_ANY);
}

TEST(Converters, KnowAProtectedFileByItsOwnExtension) {
  namespace files = fl::filesystem::detail;
  // Only the last extension of the final path component counts. A trailing separator is ignored, a
  // folder's extension is not passed on to its files, and a name that is nothing but ".cvnp" has
  // no extension.
  for (auto const& [path, isProtected] : {std::pair{u"lib\\pump.v2.cvnp", true},
                                          {u"pump.cvnp/", true},
                                          {u"lib.cvnp\\pump", false},
                                          {u"lib\\.cvnp", false},
                                          {u"pump.cvn", false},
                                          {u"", false}}) {
    EXPECT_EQ(is_cvnp_ext(files::extract_extension(files::make_native_form(path, true))), isProtected)
        << qbf::ustring_to_utf8_string(path);
  }
}

TEST(KvModeFcn, KeepsTheLatestEntryOfEachNameFromManyThreads) {
  KvModeFcn& service = KvModeFcn::get();
  service.clear();
  on_four_threads([&] {
    for (int i = 0; i < 500; ++i) {
      service.code("F", std::to_string(i));
      service.pattern("M_P", i);
      // Two names are in use, so there are never more than two entries, even while other threads
      // write.
      EXPECT_LE(service.entries().size(), 2U);
    }
  });
  service.code("F", "last");
  std::vector<KvModeFcn::Entry> const entries = service.entries();
  ASSERT_EQ(entries.size(), 2U);
  // Whichever thread writes the pattern last, its own last write is 499.
  EXPECT_EQ(std::get<lang::core::Constant>(entries[0].content), 499);
  EXPECT_EQ(std::get<std::string>(entries[1].content), "last");
}

TEST(SystemBundleStatistics, AddsUpCompilesFromManyThreads) {
  mf::core::SystemBuilder model;
  model.equation(model.variable("x"));
  MethodStatistics const methods{{"Counted", {.operations = 5}}};
  // Not const, because `operator[]` below has to insert a zero entry if no earlier test recorded
  // "Counted".
  auto before = SystemBundleStatistics::totals();
  on_four_threads([&] {
    SystemBundleStatistics::add(model.system(), methods, {});
    SystemBundleStatistics::add({{}, {{"Cell", model.system()}}}, {{"", methods}, {"Cell", methods}}, {});
  });
  auto const after = SystemBundleStatistics::totals();
  // Each of four threads adds two compiles, which makes 8. They hold 1 + 2 systems, so 12 in all,
  // and the empty one has no equation, which leaves 2 * 4 = 8. The operations are 5 * 3 * 4 = 60.
  EXPECT_EQ(after.compiles - before.compiles, 8U);
  EXPECT_EQ(after.systems - before.systems, 12U);
  EXPECT_EQ(after.equations - before.equations, 8U);
  EXPECT_EQ(after.methods.at("Counted").operations - before.methods["Counted"].operations, 60U);
}

TEST(SystemBundleStatistics, CountsNothingOfACompileThatItCannotRecord) {
  mf::core::SystemBuilder model;
  model.equation(model.variable("x"));
  MethodStatistics const methods{{"Counted", {.operations = 5}}};
  auto before = SystemBundleStatistics::totals();
  // The first entry could be recorded, but "Missing" names no subsystem. The totals must not keep
  // the part that was valid.
  EXPECT_THROW(SystemBundleStatistics::add({model.system(), {}}, {{"", methods}, {"Missing", methods}}, {}),
               std::out_of_range);
  auto after = SystemBundleStatistics::totals();
  EXPECT_EQ(after.compiles, before.compiles);
  EXPECT_EQ(after.systems, before.systems);
  EXPECT_EQ(after.equations, before.equations);
  EXPECT_EQ(after.methods["Counted"].operations, before.methods["Counted"].operations);
}

}  // namespace
}  // namespace corvanta::compiler::core
