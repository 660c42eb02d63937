/*
 * Checks how parameter values of a top system reach the parameters of nested subsystem instances.
 * `system_of` builds small systems, `find_systembundle_rtps` tells which subsystem parameters
 * depend on those of the top, and `maps_of` builds the map that copies the numbers. `map_into`
 * runs that map on vectors prefilled with `unset`, so a skipped element can be told from a written
 * one. The tests of single arguments go through `map_into_flat`, which puts one parameter two
 * instances deep. Bad arguments are reported while the map is built or, for a constant of the
 * wrong kind, when the numbers are copied.
 */
#include <gmock/gmock.h>

#include "corvanta_ds/rtp_map_data.hpp"
#include "corvanta_ds/rtp_sets.hpp"
#include "mf/system_builder.hpp"
#include "support/errors.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::Array;
using lang::core::make_matrix;
using lang::core::matrix_type;
using lang::core::Type;
using test::error_text;
using test::nested_error_text;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using testing::StartsWith;
using testing::UnorderedElementsAre;
using Id = lang::core::type::Id;
using Parameters = std::vector<std::pair<char const*, Type>>;
using Instances = std::vector<std::pair<char const*, SubsystemInstance>>;

Expression const p = ValuePath("p");
Expression const q = ValuePath("q");
Expression const x = ValuePath("x");

/// A system of the parameters, the variable x and the instances.
System system_of(Parameters const& parameters, Instances const& instances = {}) {
  // The order of `parameters` matters to the tests that map numbers: within a class, it is the
  // order of the values in the vectors.
  SystemBuilder model;
  for (auto const& [name, type] : parameters) model.parameter(name, type);
  model.variable("x");
  for (auto const& [id, instance] : instances) model.instance(id, instance);
  return model.system();
}

// Describes the top system and each subsystem of the bundle separately, then hands over the
// descriptions together with the bundle. Subsystem descriptions are keyed by the name under which
// the bundle holds the system, not by instance.
RtpMapData maps_of(SystemBundle const& bundle) {
  auto const ioInfo = [](System const& system) {
    return SystemIOInfo{make_input_info(system.values, system_types(system, {}))};
  };
  RtpMapData::SubsystemIoInfos subsystems;
  for (auto const& [name, system] : bundle.subsystems) subsystems[name] = ioInfo(system);
  return {bundle, ioInfo(bundle.topSystem), subsystems};
}

// Owns the numbers of the four parameter classes. Logical values are held as int, like the integer
// and index ones.
struct Vectors {
  std::vector<int> logical, integer, index;
  std::vector<double> real;

  // The result points into these vectors and owns nothing, so it must not outlive them or a change
  // of their size.
  TvParameterBundle views() {
    return {{logical.size(), logical.data()},
            {integer.size(), integer.data()},
            {index.size(), index.data()},
            {real.size(), real.data()}};
  }
  friend bool operator==(Vectors const&, Vectors const&) = default;
};

// Fills destinations before mapping. No source value or constant in these tests equals it, so
// finding it afterwards means that nothing was written there.
constexpr int unset = -99;

Vectors unset_vectors(std::size_t logical, std::size_t integer, std::size_t index, std::size_t real) {
  return {std::vector(logical, unset), std::vector(integer, unset), std::vector(index, unset),
          std::vector<double>(real, unset)};
}

// `top` is taken by value because `views` is not const and the callers pass constant vectors.
// `flat` is written through the pointers of its view and keeps its size, so the caller must size
// it beforehand.
void map_into(RtpMapData const& maps, Vectors top, Vectors& flat) {
  TvParameterBundle const from = top.views();
  TvParameterBundle to = flat.views();
  maps.map(&from, &to.logical, &to.integer, &to.index, &to.real);
}

// Follows dependence through expressions as well as plain references. In `m`, `p` is 2 * q of the
// top and so depends on a parameter, while `q` is the variable x and does not. Inside `middle`,
// the leaf's `p` takes that `q` and drops out, but its `q` is p + q and stays in through `p`.
TEST(RtpSets, FollowTheArgumentsDownTheInstances) {
  Parameters const pq{{"p", {}}, {"q", {}}};
  SystemBundle const bundle{system_of(pq, {{"m", {"middle", {{"p", at({}, 2.0 * q)}, {"q", x}}}},
                                           {"first", {"twice", {{"p", p}}}},
                                           {"last", {"twice", {{"p", 1.0}, {"q", p}}}},
                                           {"f", {"fixed", {{"p", 1.0}}}}}),
                            {{"middle", system_of(pq, {{"l", {"leaf", {{"p", q}, {"q", p + q}}}}})},
                             {"leaf", system_of(pq)},
                             {"twice", system_of(pq)},
                             {"fixed", system_of(pq)},
                             {"unused", system_of(pq)}}};
  // `twice` is instantiated with `p` from the top in `first`, and with a literal `p` and a
  // dependent `q` in `last`. The expected set has `q` alone, so it is not the union over both
  // instances. `fixed` gets an empty entry because its argument is a literal, whereas `unused`,
  // which has no instance, gets no entry.
  EXPECT_EQ(find_systembundle_rtps(bundle),
            (RtpSets{{"", {"p", "q"}}, {"middle", {"p"}}, {"leaf", {"q"}}, {"twice", {"q"}}, {"fixed", {}}}));
}

// Both analyses must fail alike on three bundles: a subsystem name that the bundle lacks, two
// subsystems that contain each other, and an argument that reads `i.x`, a value inside an
// instance, where a path in the enclosing system is needed.
TEST(RtpSets, AndTheMapsRefuseABrokenBundle) {
  System const top = system_of({}, {{"i", {"a"}}});
  SystemBundle const unknown{top};
  SystemBundle const cyclic{top,
                            {{"a", system_of({}, {{"j", {"b"}}})}, {"b", system_of({}, {{"k", {"a"}}})}}};
  SystemBundle const foreign{system_of({}, {{"i", {"a", {{"p", SubsystemValuePath{"i", "x"}}}}}}),
                             {{"a", system_of({{"p", {}}})}}};
  auto const check = [&](auto analyse) {
    EXPECT_EQ(error_text<std::out_of_range>([&] { analyse(unknown); }),
              "Unable to find key in unordered_map.");
    EXPECT_THAT(error_text<qbf::MessageException>([&] { analyse(cyclic); }),
                HasSubstr("'a' contains itself"));
    EXPECT_THAT(error_text<qbf::BadGet>([&] { analyse(foreign); }), StartsWith("lang::core::ValuePath"));
  };
  check(find_systembundle_rtps);
  check(maps_of);
  // Building the maps also names the argument and its instance.
  EXPECT_THAT(error_text<qbf::BadGet>([&] { maps_of(foreign); }),
              HasSubstr("The argument 'p' of the instance 'i' is 'i.x', but must be"));
}

/// Three levels and all four classes; `middle` is used twice, with a reference and with a constant.
SystemBundle nested_bundle() {
  Parameters const cardinals{{"on", matrix_type(2, 1, Id::boolean)}, {"n", Id::int32}, {"k", Id::uint32}};
  Parameters top{{"p", {}}, {"q", matrix_type(2)}};
  // The top holds p, q, on, n, k in this order, which gives 2 logical, 1 integer, 1 index and 3
  // real elements.
  top.insert(top.end(), cardinals.begin(), cardinals.end());
  auto const name = [](char const* path) { return Expression(ValuePath(path)); };
  // Arguments are matched by name: `a` gives q before p although `middle` declares p first, and
  // `leaf` declares s before r. The constant for `k` is 2^32 + 5, and the test below expects 5,
  // its low 32 bits.
  return {system_of(top, {{"a", {"middle", {{"q", q}, {"p", 7.0}}}},
                          {"b", {"middle", {{"p", p}, {"q", make_matrix(1, 2, {8, 9})}}}},
                          {"c", {"counter", {{"on", name("on")}, {"n", name("n")}, {"k", name("k")}}}},
                          {"d",
                           {"counter",
                            {{"on", Constant(Array<bool>({true, false}))},
                             {"n", Constant(-3)},
                             {"k", Constant((1UL << 32) + 5)}}}}}),
          {{"middle", system_of({{"p", {}}, {"q", matrix_type(2)}}, {{"l", {"leaf", {{"r", p}, {"s", q}}}}})},
           {"leaf", system_of({{"s", matrix_type(2)}, {"r", {}}})},
           {"counter", system_of(cardinals)}}};
}

// Read by class: on = [0; 1], n = 4, k = 6, and the reals p = 1 and q = [2; 3].
Vectors const nestedTop{{0, 1}, {4}, {6}, {1, 2, 3}};

TEST(RtpMapData, CarriesReferencesAndConstantsToEveryInstance) {
  RtpMapData const maps = maps_of(nested_bundle());
  // The reals need 15 elements, 3 for the top and 3 for each of a, a.l, b and b.l. The sixteenth
  // is spare and must stay unset.
  Vectors flat = unset_vectors(6, 3, 3, 16);
  map_into(maps, nestedTop, flat);
  // Each instance is followed at once by its own children, and its values stand in the order in
  // which its subsystem declares them. So a.l has s = [2; 3] before r = 7.
  EXPECT_THAT(flat.real,
              ElementsAre(1, 2, 3, /*a*/ 7, 2, 3, /*a.l*/ 2, 3, 7, /*b*/ 1, 8, 9, /*b.l*/ 8, 9, 1, unset));
  EXPECT_THAT(flat.logical, ElementsAre(0, 1, 0, 1, 1, 0));
  EXPECT_THAT(flat.integer, ElementsAre(4, 4, -3));
  EXPECT_THAT(flat.index, ElementsAre(6, 6, 5));

  // A slice is keyed by start and size in the top vector, and lists the flat positions it is
  // copied to. `p` is (0, 1) and lands at 0, in b at 9 and in b.l at 14. `q` is (1, 2) and lands
  // at 1, in a at 4 and in a.l at 6. The constant 7 fills a at 3 and a.l at 8.
  RtpIndexMap const& real = maps.totalRtpIndexMap().real;
  EXPECT_THAT(real.slices, UnorderedElementsAre(Pair(TopRtp(0, 1), ElementsAre(0, 9, 14)),
                                                Pair(TopRtp(1, 2), ElementsAre(1, 4, 6))));
  EXPECT_THAT(real.constants.at(make_matrix(1, 1, {7})), ElementsAre(3, 8));
}

// A default-constructed map has no instances and copies a prefix of each class. The destination
// sizes 2, 0, 1, 2 against the source sizes 2, 1, 1, 3 drop the integer and the last real.
TEST(RtpMapData, OfASingleSystemCopiesAsMuchAsTheDestinationHolds) {
  Vectors flat = unset_vectors(2, 0, 1, 2);
  map_into(RtpMapData(), nestedTop, flat);
  EXPECT_EQ(flat, (Vectors{{0, 1}, {}, {6}, {1, 2}}));
}

// All lengths have to be checked before the first write: even where the reals are the ones too
// short, the logical, integer and index destinations must stay untouched.
TEST(RtpMapData, WritesNothingIfAVectorIsTooShort) {
  RtpMapData const maps = maps_of(nested_bundle());
  struct Case {
    RtpMapData maps;
    Vectors top, flat;
    char const* text;
  };
  // The bundle needs 6, 3, 3 and 15 destination elements, and each case is short in one class of
  // the destination or the source. The last case uses a default map, where the destination sets
  // the need: 2 integers are wanted and the source has 1.
  for (auto const& c :
       {Case{maps, nestedTop, unset_vectors(6, 3, 3, 14), "destination vector of the real parameters has 14"},
        Case{maps, nestedTop, unset_vectors(5, 3, 3, 15), "destination vector of the logical"},
        Case{maps, nestedTop, unset_vectors(6, 2, 3, 15), "destination vector of the integer"},
        Case{maps, {{0, 1}, {4}, {}, {1, 2, 3}}, unset_vectors(6, 3, 3, 15), "source vector of the index"},
        Case{maps, {{0, 1}, {4}, {6}, {1, 2}}, unset_vectors(6, 3, 3, 15), "source vector of the real"},
        Case{{}, nestedTop, unset_vectors(2, 2, 1, 3), "integer parameters has 1 elements, but needs 2"}}) {
    Vectors flat = c.flat;
    EXPECT_THAT(error_text<qbf::MessageException>([&] { map_into(c.maps, c.top, flat); }), HasSubstr(c.text));
    EXPECT_EQ(flat, c.flat) << c.text;
  }
}

// Position of r among the flat reals: p and q take 3 elements in the top and 3 more in `outer`,
// which come first.
constexpr std::size_t realsAbove = 6;

/// The flat vectors of a bundle whose instance outer.inner has the real parameter r, and whose holder has
/// p = 1, q = [2; 3] and the integer n.
Vectors unset_flat(Type const& type) { return unset_vectors(0, 2, 0, realsAbove + element_count(type)); }

// The arguments are read in `middle`, whose p, q and n are themselves references to the top. A
// reference given to r is thus resolved through two instances before it reaches the source
// numbers.
void map_into_flat(Type const& type, std::vector<InstanceArgument> const& arguments, Vectors& flat) {
  Parameters const held{{"p", {}}, {"q", matrix_type(2)}, {"n", Id::int32}};
  SystemBundle const bundle{
      system_of(held, {{"outer", {"middle", {{"p", p}, {"q", q}, {"n", ValuePath("n")}}}}}),
      {{"middle", system_of(held, {{"inner", {"leaf", arguments}}})}, {"leaf", system_of({{"r", type}})}}};
  map_into(maps_of(bundle), {{}, {4}, {}, {1, 2, 3}}, flat);
}

/// What r receives.
std::vector<double> received(Type const& type, std::vector<InstanceArgument> const& arguments) {
  Vectors flat = unset_flat(type);
  map_into_flat(type, arguments, flat);
  return {flat.real.begin() + realsAbove, flat.real.end()};
}

// Wrappers that leave the numbers and their order alone are looked through: tags, origins, a
// scalar turned into an array, a reshape. If a name is given twice, the later argument wins, hence
// 5 and not 1. An empty matrix is accepted and writes nothing.
TEST(InstanceArgument, MayWrapAParameterOrALiteral) {
  auto const commented = [](Expression e) { return Tag(std::move(e), qbf::TableString("why")); };
  EXPECT_THAT(received({}, {{"r", at({}, Tag(commented(p), qbf::ZtId("label")))}}), ElementsAre(1));
  EXPECT_THAT(received(matrix_type(1), {{"r", ToArray(at({}, p))}}), ElementsAre(1));
  EXPECT_THAT(received(matrix_type(1, 2), {{"r", Reshape(q, {1, 2})}}), ElementsAre(2, 3));
  EXPECT_THAT(received({}, {{"r", commented(at({}, 2.5))}}), ElementsAre(2.5));
  EXPECT_THAT(received({}, {{"r", p}, {"r", 5.0}}), ElementsAre(5));
  EXPECT_THAT(received(matrix_type(0), {{"r", make_matrix(0, 1, {})}}), ElementsAre());
}

// Mapping copies numbers and computes nothing, so an expression that merely contains a parameter
// must be refused. If 2 * p were taken as p, r would silently receive 1 where 2 is meant.
TEST(InstanceArgument, ThatWouldGiveAWrongNumberIsNamed) {
  struct Case {
    InstanceArgument argument;
    Type type;
    char const* text;
  };
  char const* const unsupported = "must be a literal constant or a parameter";
  // There is no scalar expansion: a single number does not fill a parameter of two elements, be it
  // a reference or a literal. In the last case `x` does exist in the leaf, but as a variable. The
  // list then also lacks r, yet the unknown name is what gets reported.
  for (auto const& c :
       {Case{{"r", 2.0 * p}, {}, unsupported}, Case{{"r", at({}, -p)}, {}, unsupported},
        Case{{"r", p + Time()}, {}, unsupported}, Case{{"r", p + q}, {}, unsupported},
        Case{{"r", p * q}, {}, unsupported}, Case{{"r", abs(p)}, {}, unsupported},
        Case{{"r", p + 1.0}, {}, unsupported}, Case{{"r", Time()}, {}, unsupported},
        Case{{"r", element(q, 1)}, {}, unsupported},
        Case{{"r", transpose(q)}, matrix_type(1, 2), unsupported}, Case{{"r", x}, {}, unsupported},
        Case{{"r", ValuePath("n")}, {}, "ground type int32, but must be of double"},
        Case{{"r", q}, {}, "has 2 elements, but must have 1"},
        Case{{"r", p}, matrix_type(2), "has 1 elements, but must have 2"},
        Case{{"r", 1.0}, matrix_type(2), "has 1 elements, but must have 2"},
        Case{{"r", make_matrix(3, 1, {1, 2, 3})}, matrix_type(2), "has 3 elements"},
        Case{{"x", 1.0}, {}, "no parameter of that name"}}) {
    EXPECT_THAT(
        error_text([&] { received(c.type, {c.argument}); }),
        AllOf(HasSubstr("'outer.inner'"), HasSubstr("argument '" + c.argument.name.str()), HasSubstr(c.text)))
        << c.argument.value;
  }
}

TEST(InstanceArgument, ThatIsMissingOrOfAnotherKindIsRefused) {
  // A missing argument raises what a failed lookup raises, and names the culprit in an exception nested in
  // it.
  EXPECT_EQ(error_text<std::out_of_range>([] { received({}, {}); }), "Unable to find key in unordered_map.");
  EXPECT_EQ(nested_error_text<std::out_of_range>([] { received({}, {}); }),
            "The instance 'outer.inner' gives no argument for the parameter 'r' of its subsystem 'leaf'.");
  // An argument that uses no value or several is taken for a literal, and named as it is refused.
  for (Expression const& value : {p + q, p * q, Expression(Time())}) {
    EXPECT_THAT(
        error_text<qbf::BadGet>([&] {
          received({}, {{"r", value}});
        }),
        AllOf(StartsWith("lang::core::Constant\n"), HasSubstr("argument 'r' of the instance 'outer.inner'")))
        << value;
  }
  // Found only when the numbers are mapped, but before any is written.
  for (Constant const& constant : {Constant(3), Constant(lang::core::Tuple{{1.0}})}) {
    // `received` would lose its vector when the exception passes, so the test keeps its own and
    // compares it with a fresh one afterwards.
    Vectors flat = unset_flat({});
    EXPECT_EQ(error_text<std::bad_variant_access>([&] {
                map_into_flat({}, {{"r", constant}}, flat);
              }),
              "Unexpected index");
    EXPECT_EQ(flat.real, unset_flat({}).real);
    EXPECT_EQ(flat.integer, unset_flat({}).integer);
  }
}

TEST(InstanceArgument, ErrorGivesTheNearestOrigin) {
  for (bool const isTagged : {false, true}) {
    SystemBuilder top;
    Expression const twice = 2.0 * top.parameter("p");
    Expression const value = isTagged ? at(top.origin("gain", "top.mdl", 8), twice) : twice;
    top.instance("i", {"leaf", {{"p", value}}, top.origin("stage", "top.mdl", 7)});
    EXPECT_THAT(error_text([&] {
                  maps_of({top.system(), {{"leaf", system_of({{"p", {}}})}}});
                }),
                HasSubstr(isTagged ? "'gain', at top.mdl:8" : "'stage', at top.mdl:7"));
  }
  // A missing argument has no expression to carry an origin, so the instance's is given, in the
  // nested exception.
  SystemBuilder top;
  top.instance("i", {"leaf", {}, top.origin("stage", "top.mdl", 7)});
  EXPECT_THAT(nested_error_text<std::out_of_range>([&] {
                maps_of({top.system(), {{"leaf", system_of({{"p", {}}})}}});
              }),
              HasSubstr("'stage', at top.mdl:7"));
}

}  // namespace
}  // namespace corvanta::compiler::core
