/*
 * Fills the flat tables of ConvertedData from one sample system and compares their records,
 * printed as fields between bars. The sample is then merged twice into an empty parent, as the
 * instances "i" and "a.b", which shows how names, objects and origin positions move. The expected
 * rows and counts all rest on sample_data(), so a change there affects the conversion tests and
 * the merge tests together. Separate tests cover the summary of origins, the pooling of large
 * constants and the refusals.
 */
#include <bit>

#include <boost/variant/get.hpp>
#include <gmock/gmock.h>

#include "compile/origin_tables.hpp"
#include "compile/rows.hpp"
#include "corvanta_ds/system_method_compiler.hpp"
#include "support/errors.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::AssertType;
using lang::core::Constant;
using lang::core::make_matrix;
using lang::core::matrix_type;
using logging::core::SystemLoggingSetup;
using mf::core::Origin;
using mf::core::Priority;
using mf::core::TransformInfo;
using test::rows;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Id = lang::core::type::Id;

// The origin keeps what add returned, so it has to be read with the same notes. The default range
// stands for an origin without a position in its file.
Origin origin_in(mf::core::Notes& notes, char16_t const* path, char16_t const* object, char16_t const* file,
                 qbf::LineColumnRange range = {}) {
  return {notes.add(path), notes.add(object), notes.add(file), range};
}

unit_manager::UnitExpression unit(char const* text) {
  return unit_manager::DefaultContext::get().context().createParser()->parse(text);
}

/// The system "sys", known as "Lib", with something in every table.
SystemMethodData sample_data() {
  SystemMethodData data{.inputSize1 = 21,
                        .inputSize8 = 28,
                        .inputSize9 = 29,
                        .inputSize7 = 27,
                        .inputSize10 = 30,
                        .outputAnalysisFlag1 = true,
                        .isScalableBuild = true};
  // Origins and descriptions below have to be added to the notes of this very data, as the
  // conversion looks them up there.
  auto& notes = data.notes;
  data.origin = origin_in(notes, u"sys", u"Lib", u"sys.mdl");
  // Lines and columns count from 0 here and from 1 in the records: this range comes out as
  // 1|1|3|5.
  Origin const r = origin_in(notes, u"sys.r", u"Lib/Rö", u"r.mdl", {{0, 0}, {2, 4}});
  Origin const hidden = origin_in(notes, u"sys.m.n", u"Other", u"m.mdl");
  Origin const selected = origin_in(notes, u"sys.m.y", u"Other", u"m.mdl");
  // The text holds the system's path twice on purpose: the name sys.b.x is shortened to b.x in the
  // record, but the sys.b at the end stays.
  TransformInfo const info{u"rate of sys.b.x in sys.b", u"sys.b", notes.add(u"Lib/B")};

  data.ioInfos = {{{{"u", matrix_type(2, 3), unit("V")}}, {{"m.y", {}, unit("A")}}}};
  // One record per element: v gives two, none gives no record, x and m.n give one each.
  data.variables = {{"v", matrix_type(1, 2), Priority::high, {"INTEG", "OTHER", "NODAL"}, true, false, r},
                    {"none", matrix_type(0)},
                    {"x", {}, Priority::none, {"OUTPUT", "SIGNAL"}, false, true, r, info},
                    {"m.n", {}, Priority::low, {"INPUT", "TIME"}, false, false, {}, info}};
  // The type decides the table: d is real, whereas m.y is int32 and goes to the discretes that are
  // not real, with a record for each of its two elements.
  data.discretes = {{"d", {}, Priority::low, r, TransformInfo{u"held"}},
                    {"m.y", matrix_type(2, 1, Id::int32), Priority::none, r, info}};
  data.observables = {{"m.n",
                       {},
                       unit("degC"),
                       unit("K"),
                       mf::core::NominalSource::local,
                       Priority::low,
                       0.5,
                       true,
                       false,
                       true,
                       false,
                       true,
                       false,
                       notes.add(u"heat of m"),
                       r},
                      {.path = "m.y",
                       .type = matrix_type(2, 3),
                       .used = true,
                       .flagBit7 = true,
                       .flagBit8 = true,
                       .description = notes.add(u"flow of m")}};
  // Covers two elements at one origin, a single element, no origin at all, and a path that is no
  // plain name and does not start with the system's path.
  data.zeroCrossings = {{matrix_type(2), mf::core::ZcType::rising, {hidden}},
                        {{}, mf::core::ZcType::falling, {selected}},
                        {},
                        {{}, {}, {origin_in(notes, u"a b/(3)", u"Lib/Odd", u"")}}};
  data.dynamicAsserts = {{AssertType::warning, qbf::MessageId("c:hot"), u"zu heiß", {r, hidden}}};
  data.parameterAsserts = {{}, {AssertType::error, qbf::MessageId("c:low"), u"low", {hidden}}};
  data.initialAsserts = {{.origins = {{}, {}, r}}};
  // The first equation has no elements but does have an origin, which makes the positions of
  // records and origins differ.
  data.equations = {
      {{0, 1}, {}, {hidden}}, {{2, 1}, {"SLF", "FREQUENCY"}, {r}, true, false}, {.isSwitchedLinear = true}};
  data.cers = {{2, {"NODAL"}, {r}, true}};
  data.icrs = {{0, {}, {r}}, {1, {"OUTPUT"}, {hidden, r}}};
  data.parameters = {{{}, {}, {{"k", {}, Id::uint32}}, {{"p", r, matrix_type(2)}}}};
  data.derivedParameters = {{{{Id::boolean}}, {}, {}, {{matrix_type(2, 2)}, {}}}};
  data.largeConstants = {make_matrix(2, 1, {1.5, 2.5})};
  return data;
}

// clang-format off
std::array<std::uint64_t, 33> const sampleCounts{
    4, 1, 2, 3, 2, 1, 21, 2, 28, 29, 2, 6, 5,  // Values, equations and zero crossings.
    1, 2, 2, 1, 1, 3, 3, 2, 1, 3,              // Asserts and origins.
    27, 30, 0, 0, 1, 2, 1, 0, 0, 5};           // Two more inputs, then the parameters.
// clang-format on

auto counts(TvCounts const& header) { return std::bit_cast<std::array<std::uint64_t, 33>>(header); }

/// A copy that has outlived its source.
ConvertedData sample_tables() {
  ConvertedData source;
  source.fill(sample_data());
  // The braces force a copy, where a plain return of the local could hand over the object itself.
  // Records that still pointed into the source would then show up in the tests.
  return {source};
}

TEST(ConvertedData, CountsWhatItHolds) {
  ConvertedData empty;
  empty.fill({});
  EXPECT_THAT(counts(empty), Each(0));
  ConvertedData const t = sample_tables();
  EXPECT_THAT(counts(t), ElementsAreArray(sampleCounts));
  EXPECT_EQ(test::fields(t.outputAnalysisFlag1, t.outputAnalysisFlag2, t.isScalableBuild), "1|0|1");
  ASSERT_EQ(t.largeConstantData.size(), 1);
  // The table of pointers has no types, so the cast relies on the sample's constant being an array
  // of double.
  EXPECT_EQ(static_cast<double const*>(t.largeConstantData[0])[1], 2.5);
}

TEST(ConvertedData, DescribesTheValues) {
  ConvertedData const t = sample_tables();
  EXPECT_THAT(rows(t.inputs), ElementsAre("u|2|3|V|u"));
  EXPECT_THAT(rows(t.outputs), ElementsAre("m.y|1|1|A|m.y"));
  // The variable x is renamed by its transform info to b.x and takes the object Lib/B from it. The
  // variable m.n has the same info but keeps its name, and its description is that of the
  // observable m.n.
  EXPECT_THAT(rows(t.variableElements), ElementsAre("v|0|33|Lib/Rö|1|1|0|1|0|1|2|2|",  //
                                                    "v|1|33|Lib/Rö|1|1|0|1|0|1|2|2|",
                                                    "b.x|0|10|Lib/B|1|1|0|0|1|1|1|0|rate of b.x in sys.b",
                                                    "m.n|0|20||1|1|0|0|0|1|1|1|heat of m"));
  EXPECT_THAT(rows(t.realDiscreteElements), ElementsAre("d|0|0|Lib/Rö|1|1|0|0|0|1|1|1|held"));
  // The description comes from the observable m.y, not from the transform info of the discrete.
  EXPECT_THAT(rows(t.nonRealDiscreteElements),
              ElementsAre("m.y|0|Lib/Rö|0|flow of m", "m.y|1|Lib/Rö|0|flow of m"));
  EXPECT_THAT(rows(t.observables), ElementsAre("m.n|Lib/Rö|1|1|degC|0.5|K|3|1|1|0|1|1|0|heat of m",
                                               "m.y||2|3|1|0|1|0|0|0|1|2|0|1|flow of m"));
  EXPECT_THAT(rows(t.parameterElements[TV_PARAMETER_INDEX]), ElementsAre("k|||0|1|1"));
  EXPECT_THAT(rows(t.parameterElements[TV_PARAMETER_REAL]),
              ElementsAre("p|Lib/Rö||0|2|1", "p|Lib/Rö||1|2|1"));
}

TEST(ConvertedData, LocatesEquationsZeroCrossingsAndAsserts) {
  ConvertedData const t = sample_tables();
  // The first equation has no record, but its origin still takes position 0, so both elements of
  // the second one point at position 1. The third has no origins: its count is 0 and its position
  // is the end of the table, 2.
  EXPECT_THAT(rows(t.equationElements),
              ElementsAre("|0|1|2|Lib/Rö|1|1|0|1|1", "|1|1|2|Lib/Rö|1|1|0|1|1", "|0|0|0||0|2|1|1|1"));
  EXPECT_THAT(rows(t.equationOrigins), ElementsAre("m.mdl|1|1|1|1|1", "r.mdl|1|1|3|5|0"));
  EXPECT_THAT(rows(t.cerElements), ElementsAre("|0|4|Lib/Rö|1|0|1", "|1|4|Lib/Rö|1|0|1"));
  // The first entry has no elements but adds one origin, so the two of this record start at
  // position 1. The object shown is that of r, although hidden stands before it.
  EXPECT_THAT(rows(t.icrElements), ElementsAre("|0|8|Lib/Rö|2|1"));
  // The crossing at m.n is located at m and the one at m.y at m.y itself, whereas the parameter
  // assert below keeps m.n in full.
  EXPECT_THAT(rows(t.zeroCrossingElements),
              ElementsAre("Other|1|0|m|m.mdl|1", "Other|1|0|m|m.mdl|1", "Other|1|1|m.y|m.mdl|2", "|0|2|||0",
                          "Lib/Odd|1|2|a b/(3)||0"));
  EXPECT_THAT(rows(t.dynamicAsserts), ElementsAre("Lib/Rö|2|0|r|r.mdl|1|zu heiß|c:hot"));
  EXPECT_THAT(rows(t.parameterAsserts), ElementsAre("|0|0|||0||", "Other|1|0|m.n|m.mdl|0|low|c:low"));
  // Empty origins are counted, hence 3, but the object, path and file come from r, the only one
  // that has them.
  EXPECT_THAT(rows(t.initialAsserts), ElementsAre("Lib/Rö|3|0|r|r.mdl|0||"));
}

TEST(ConvertedData, TakesTheSystemsPathOffWholeNamesOnly) {
  SystemMethodData data;
  data.origin = origin_in(data.notes, u"sys", u"Lib", u"sys.mdl");
  // The path "sys" is removed only at a dot or at the end: "sys.z" gives "z" and "sys" gives
  // nothing, while "system.z" merely starts with the same letters and stays whole.
  for (char16_t const* path : {u"sys.z", u"system.z", u".z", u"sys"}) {
    data.zeroCrossings.push_back({{}, {}, {origin_in(data.notes, path, u"Z", u"z.mdl")}});
  }
  ConvertedData t;
  t.fill(data);
  std::vector<std::string> locations;
  for (ZeroCrossingRecord const& record : t.zeroCrossingElements) locations.emplace_back(record.location);
  EXPECT_THAT(locations, ElementsAre("z", "system.z", ".z", ""));
}

TEST(ConvertedData, LeavesNothingInThePadding) {
  // Naming the member directly keeps the temporary tables alive for the whole loop; a call in
  // between that returned a reference would not.
  for (VariableRecord const& record : sample_tables().variableElements) {
    auto const* const bytes = reinterpret_cast<char const*>(&record);
    // Looks at the bytes after initialRange, taken to be one byte long, up to rows. A new field
    // between the two would be read as padding.
    EXPECT_THAT(std::string(bytes + offsetof(VariableRecord, initialRange) + 1,
                            bytes + offsetof(VariableRecord, rows)),
                Each('\0'));
  }
}

TEST(ConvertedData, RefusesATupleAndALargeConstantThatIsNoArray) {
  SystemMethodData const tuple{.variables = {{"v", lang::core::TupleType({Id::real})}}};
  EXPECT_EQ(test::error_text<qbf::BadGet>([&] { ConvertedData().fill(tuple); }), "lang::core::ArrayType");
  // A scalar has no array data to point at, so it is refused as a large constant.
  EXPECT_THROW(ConvertedData().fill({.largeConstants = {1.0}}), std::bad_variant_access);
}

TEST(OriginTable, SummarisesByTheMostFrequentAndThenTheFirst) {
  mf::core::Notes notes;
  Origin const a = origin_in(notes, u"a", u"A", u"a.mdl", {{4, 1}, {4, 9}});
  Origin const b = origin_in(notes, u"b", u"B", u"lib\\b.cvnp", {{7, 1}, {8, 2}});
  // Same names as a but no range. It counts as the same origin in the vote for the summary, yet
  // gets a record of its own.
  Origin const aElsewhere{a.path, a.object, a.class_};
  StringTable strings;
  std::vector<OriginRecord> table;
  auto const summary = [&](std::vector<Origin> const& origins) {
    auto const s = summariseOrigins(notes, origins, table, strings);
    return test::fields(s.firstOrigin, s.originCount, s.file, s.object, s.path);
  };
  // Here a wins with two votes against one for b, although b comes earlier; the empty origin has
  // no vote but is part of the 4.
  EXPECT_EQ(summary({{}, b, a, aElsewhere}), "0|4|a.mdl|A|a");
  // The last field is 0 for a file with a position, 1 for a file without one and 2 for no file.
  // The range of b is not taken over into its record.
  EXPECT_THAT(rows(table),
              ElementsAre("|1|1|1|1|2", "lib\\b.cvnp|1|1|1|1|1", "a.mdl|5|2|5|10|0", "a.mdl|1|1|1|1|1"));
  // With two votes each the first one, b, wins. The table is appended to, so this summary starts
  // at 4 and the next at 8.
  EXPECT_EQ(summary({b, a, a, b}), "4|4|lib\\b.cvnp|B|b");
  EXPECT_EQ(summary({{}, {}}), "8|2|||");
}

TEST(LargeConstants, AreStoredOnceOnlyIfTheyAgreeInEveryBit) {
  auto const column = [](double x) { return make_matrix(2, 1, {x, 1}); };
  ConvertedData data;
  // 0.0 and -0.0 compare equal but differ in a bit, so both are kept; NaN is unequal to itself but
  // has the same bits, so the two become one. The 1 by 2 matrix holds the same numbers as the
  // first column and is kept for its shape.
  data.largeConstants = {column(0.0), column(-0.0), column(0.0), make_matrix(1, 2, {0, 1}),
                         column(NAN), column(NAN)};
  EXPECT_THAT(consolidate_repeated_large_array(data), ElementsAre(0, 1, 0, 2, 3, 3));
  ASSERT_EQ(data.largeConstants.size(), 4);
  auto const kept = [&](std::size_t i) { return data.largeConstants[i].data(); };
  // Four arrays remain but still six pointers, one for each constant as first listed, so old
  // positions stay valid.
  EXPECT_THAT(data.largeConstantData, ElementsAre(kept(0), kept(1), kept(0), kept(2), kept(3), kept(3)));

  data.largeConstants = {column(1), column(1), Constant(1.0)};
  // The scalar is refused before anything changes: the two equal columns are still separate, and
  // the six pointers of the previous call are still there.
  EXPECT_EQ(test::error_text([&] { consolidate_repeated_large_array(data); }), "Unexpected index");
  EXPECT_EQ(data.largeConstants.size(), 3);
  EXPECT_EQ(data.largeConstantData.size(), 6);
}

/// A parent without records of its own after the sample became its instances "i" and "a.b", and is gone.
CompileResult merged_sample() {
  CompileResult parent;
  // The flags differ from the sample's so that the merge shows how it combines them.
  parent.convertedData.fill({.outputAnalysisFlag1 = true, .outputAnalysisFlag2 = true});
  CompileResult const subsystem{sample_tables(), SystemLoggingSetup({{"m.n"}})};
  SystemMethodCompiler::propagateSubsystemData(parent, "i", u"I:", u"", subsystem);
  // The third argument replaces the fourth at the start of object names: Lib/Rö becomes Top/Ü/Rö,
  // and Other stays. With the empty prefix of the first call, "I:" is put in front of each name,
  // even an empty one.
  SystemMethodCompiler::propagateSubsystemData(parent, "a.b", u"Top/Ü", u"Lib", subsystem);
  return parent;
}

TEST(SubsystemMerge, AddsTheCountsConstantsAndLoggedValues) {
  CompileResult const merged = merged_sample();
  ConvertedData const& t = merged.convertedData;
  for (std::size_t i = 0; i < sampleCounts.size(); ++i) EXPECT_EQ(counts(t)[i], 2 * sampleCounts[i]) << i;
  // The first two flags hold only if parent and subsystems all have them, so the second is lost;
  // one subsystem with isScalableBuild is enough to set the third.
  EXPECT_EQ(test::fields(t.outputAnalysisFlag1, t.outputAnalysisFlag2, t.isScalableBuild), "1|0|1");
  ASSERT_EQ(t.largeConstants.size(), 2);
  // The pointers have to lead to the parent's own arrays, as the subsystem is gone by now. The two
  // equal constants are not pooled by the merge.
  EXPECT_THAT(t.largeConstantData, ElementsAre(t.largeConstants[0].data(), t.largeConstants[1].data()));
  EXPECT_THAT(boost::get<SystemLoggingSetup>(merged.logging).paths(), ElementsAre("i.m.n", "a.b.m.n"));
}

TEST(SubsystemMerge, MovesTheValuesUnderTheInstance) {
  ConvertedData const t = merged_sample().convertedData;
  EXPECT_THAT(rows(t.inputs), ElementsAre("i.u|2|3|V|i.u", "a.b.u|2|3|V|a.b.u"));
  EXPECT_THAT(rows(t.outputs, 1), ElementsAre("a.b.m.y|1|1|A|a.b.m.y"));
  // The second argument of rows skips records, here up to the second element of v in the second
  // instance. Names inside the descriptions move too, b.x to a.b.b.x and m to a.b.m.
  EXPECT_THAT(rows(t.variableElements, 5),
              ElementsAre("a.b.v|1|33|Top/Ü/Rö|1|1|0|1|0|1|2|2|",
                          "a.b.b.x|0|10|Top/Ü/B|1|1|0|0|1|1|1|0|rate of a.b.b.x in sys.b",
                          "a.b.m.n|0|20||1|1|0|0|0|1|1|1|heat of a.b.m"));
  EXPECT_THAT(rows(t.realDiscreteElements), ElementsAre("i.d|0|0|I:Lib/Rö|1|1|0|0|0|1|1|1|held",
                                                        "a.b.d|0|0|Top/Ü/Rö|1|1|0|0|0|1|1|1|held"));
  EXPECT_THAT(rows(t.nonRealDiscreteElements, 3), ElementsAre("a.b.m.y|1|Top/Ü/Rö|0|flow of m"));
  // The observable's own description stays "heat of m", unlike the copy in the record of the
  // variable.
  EXPECT_EQ(rows(t.observables).at(2), "a.b.m.n|Top/Ü/Rö|1|1|degC|0.5|K|3|1|1|0|1|1|0|heat of m");
  // The last field, 1 in the sample itself, is 0 once the parameter belongs to an instance. The
  // empty object becomes "I:" in the first instance and stays empty in the second, as it does not
  // start with Lib.
  EXPECT_THAT(rows(t.parameterElements[TV_PARAMETER_INDEX]), ElementsAre("i.k|I:||0|1|0", "a.b.k|||0|1|0"));
  EXPECT_THAT(rows(t.parameterElements[TV_PARAMETER_REAL], 3), ElementsAre("a.b.p|Top/Ü/Rö||1|2|0"));
}

TEST(SubsystemMerge, PointsEachRecordAtItsOwnCopyOfTheOrigins) {
  ConvertedData const t = merged_sample().convertedData;
  // Positions move by the number of origins already in the table: the sample has two for
  // equations, so 1 becomes 3 and the end position 2 becomes 4.
  EXPECT_THAT(rows(t.equationElements, 4),
              ElementsAre("a.b|1|1|2|Top/Ü/Rö|1|3|0|1|1", "a.b|0|0|0||0|4|1|1|1"));
  EXPECT_THAT(rows(t.cerElements, 3), ElementsAre("a.b|1|4|Top/Ü/Rö|1|1|1"));
  EXPECT_THAT(rows(t.icrElements, 1), ElementsAre("a.b|0|8|Top/Ü/Rö|2|4"));
  // Three origins precede these, so 1 and 2 become 4 and 5. An empty location turns into the name
  // of the instance alone, without a dot behind it.
  EXPECT_THAT(rows(t.zeroCrossingElements, 7),
              ElementsAre("Other|1|4|a.b.m.y|m.mdl|2", "|0|5|a.b||0", "Top/Ü/Odd|1|5|a.b.a b/(3)||0"));
  EXPECT_THAT(rows(t.dynamicAsserts, 1), ElementsAre("Top/Ü/Rö|2|2|a.b.r|r.mdl|1|zu heiß|c:hot"));
  EXPECT_THAT(rows(t.parameterAsserts, 3), ElementsAre("Other|1|1|a.b.m.n|m.mdl|0|low|c:low"));
  EXPECT_THAT(rows(t.initialAsserts, 1), ElementsAre("Top/Ü/Rö|3|3|a.b.r|r.mdl|0||"));

  ConvertedData const sample = sample_tables();
  using Data = ConvertedData;
  for (auto const table :
       {&Data::equationOrigins, &Data::cerOrigins, &Data::icrOrigins, &Data::dynamicAssertOrigins,
        &Data::parameterAssertOrigins, &Data::initialAssertOrigins, &Data::zeroCrossingOrigins}) {
    // Skips the first instance's origins and finds those of the second unchanged, since they hold
    // files and ranges but no names that move.
    EXPECT_EQ(rows(t.*table, (sample.*table).size()), rows(sample.*table));
  }
}

TEST(SubsystemMerge, RefusesALoggingFacadeOnceTheTablesAreMerged) {
  CompileResult plain{sample_tables()};
  CompileResult facade{.logging = ::logging::LoggingFacade()};
  try {
    SystemMethodCompiler::propagateSubsystemData(facade, "i", u"", u"", plain);
    ADD_FAILURE();
  } catch (qbf::MessageException const& error) {
    EXPECT_EQ(error.id(), "quelbin:corvanta:compiler:core:ds:InvalidScalableBuildLoggingType");
  }
  // The tables are merged before the logging is looked at, so the parent already has the
  // subsystem's input when the error arrives.
  EXPECT_EQ(facade.convertedData.inputs.size(), 1);
  // The other way round, with the facade in the subsystem, the error is a plain bad_get.
  EXPECT_THROW(SystemMethodCompiler::propagateSubsystemData(plain, "i", u"", u"", facade), boost::bad_get);
}

}  // namespace
}  // namespace corvanta::compiler::core
