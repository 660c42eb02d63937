/*
 * Checks how a method of a parent system is joined with the same method of its subsystem
 * instances, as dense values and as a sparse matrix. The fixture describes subsystems by pattern,
 * type and sizes; dense() and sparse() compose them for the instances that a test adds to the
 * model. elements() puts recognizable numbers in place of the calls and starts() reads the offsets
 * passed to them, so that tests can compare whole results.
 */
#include <gmock/gmock.h>

#include "method/subsystem_call.hpp"
#include "mf/system_builder.hpp"
#include "registry/adapters.hpp"
#include "registry/dense_composition.hpp"
#include "registry/sparse_composition.hpp"
#include "support/errors.hpp"
#include "support/point.hpp"

namespace test {
namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using lang::core::matrix_type;
using Id = lang::core::type::Id;
using Numbers = std::vector<double>;
using SparseMatrix = SparseMatrixConstructor::SparseMatrix;

/// A parent with one state, one input and one large constant, and compiled subsystems that are only
/// described.
struct Composition : testing::Test {
  // The parent's own counts are where the shares of the instances begin: state 1, input 1 and
  // constant 1, as `table` counts once whatever its 11 elements.
  Composition() {
    model.variable("x");
    model.input("u");
    model.constant("table", lang::core::make_constant(matrix_type(11)));

    // Only its second state is an interface variable.
    describe("S", {2, 3, {0, 2, 3}, {0, 2, 1}}, 1)
        .ioInfo.interfaceVariables.insert({"v", {{}, ScalarRange{1}}});
    describe("Idle", {4, 1, {0, 0, 0, 0, 0}, {}}, 2);
    describe("Timed", {1, 2, {0, 1}, {1}}, 0);
  }

  // A pattern lists the columns, the rows, the start of each column and the row of each entry: {2,
  // 3, {0, 2, 3}, {0, 2, 1}} has rows 0 and 2 in column 0, and row 1 in column 1. The method's
  // value is typed as the array of these entries, here three, and the subsystem gets one state per
  // column.
  SubsystemMethodInfo& describe(char const* name, SparseMatrixPOD const& pattern, std::size_t constantCount) {
    SubsystemMethodInfo& info = infos[name];
    info.callArguments.resize(TV_DS_NUM_INPUTS);
    info.callArguments[TV_DS_INPUT_STATES] = pattern.columns;
    info.largeConstants.resize(constantCount);
    info.patterns[method] = pattern;
    info.methodTypes[method] = matrix_type(pattern.ir.size());
    return info;
  }

  BuildContext context() const { return {model.system(), 1e-6, {}, {}, false, infos, {}, true}; }

  CompostionResult<Expressions> dense() const {
    return DsMethodComposition{TV_DS_METHOD_A}({0.5}, context(), {}, infos);
  }

  /// The parent has two rows and the entry 0.5 in the first; its second has 0.25 under each interface
  /// variable.
  CompostionResult<SparseMatrix> sparse(bool sharesColumn = false) const {
    // The row function outlives this call, so it takes `second` along by value.
    auto const coupling = [](SubsystemInstances const& instances, auto const&, auto const&, auto const& all) {
      RowInfo second{{}, 1};
      for (auto const& entry : instances) second.entries.emplace(SubsystemValuePath{entry.first, "v"}, 0.25);
      return MatrixInfo{2, SVPVarsizeExtractor()(instances, all), [=](std::size_t i) {
                          return i == 0 ? RowInfo{{}, 1} : second;
                        }};
    };
    SparseMatrix const base{column({0.5}), {{0.5, 1}}, {from(SparseMatrixPOD{1, 2, {0, 1}, {0}})}};
    return DsSparseMethodComposition{TV_DS_METHOD_A, coupling, sharesColumn}(base, context(), {}, infos);
  }

  // Patterns and types are filed under this name, so it must be that of TV_DS_METHOD_A, which the
  // compositions look up.
  qbf::ZtId const method = "A";
  SystemBuilder model;
  SubsystemMethodInfos infos;
};

/// The elements of `e` if the first call gives 10, 11, ..., the second 20, 21, ..., and so on.
Numbers elements(Expression const& e, IntermediateValues const& intermediates) {
  // Calls are numbered in the order of the intermediates, and other definitions are left to be
  // evaluated. A call of more than ten elements would run into the numbers of the next.
  Point point;
  std::size_t calls = 0;
  for (auto const& [path, named] : intermediates) {
    auto const& [definition, type] = named;
    Expression value = definition;
    if (definition.is<ExternalCall>()) {
      value = Constant(lang::core::Array<double>(
          type.size(), [first = 10 * ++calls](std::size_t i) { return first + i; }));
    }
    point.values.insert({path, Intermediate{value}});
  }
  return point(e);
}

/// Per call: where its states, its inputs, its time and its constants start.
std::vector<std::array<std::size_t, 4>> starts(IntermediateValues const& intermediates) {
  std::vector<std::array<std::size_t, 4>> all;
  for (auto const& [path, named] : intermediates) {
    if (auto const* const call = named.first.getIf<ExternalCall>()) {
      SubsystemShare const share = share_of(*call);
      all.push_back({share.offsets[TV_DS_INPUT_STATES], share.offsets[TV_DS_INPUT_INPUTS],
                     share.offsets[TV_DS_INPUT_TIME], share.constantOffset});
    }
  }
  return all;
}

TEST_F(Composition, PutsTheParentsEntriesAboveThoseOfTheInstanceInItsColumns) {
  model.instance("s", {"S"});
  auto const [matrix, intermediates] = sparse();
  // The instance's rows start at 2, below the parent's two. Its column 0 gives rows 2 and 4; its
  // column 1 holds the parent's entry in row 1 and then its own in row 3. The values of the call
  // are therefore split around the 0.25.
  EXPECT_EQ(from(matrix.pattern), (SparseMatrixPOD{3, 5, {0, 1, 3, 5}, {0, 2, 4, 1, 3}}));
  EXPECT_EQ(elements(matrix.value, intermediates), (Numbers{0.5, 10, 11, 0.25, 12}));

  ASSERT_EQ(intermediates.size(), 2);
  EXPECT_EQ(intermediates.entry(0).second.second, matrix_type(1));
  EXPECT_EQ(intermediates.at(subsystem_call_path(method, "S").str() + ".s").second, matrix_type(3));
}

TEST_F(Composition, CountsTheShareOfAnInstanceThatContributesNothing) {
  infos["all"] = infos.at("S");
  model.instance("first", {"S"});
  model.instance("idle", {"Idle"});
  // Its call would have the name of the parent's entries in the columns of the instances.
  model.instance("rt", {"all"});
  // `rt` starts at state 1 + 2 + 4 = 7 and constant 1 + 1 + 2 = 4: `idle` has no entries and gets
  // no call, but its four states and two constants still count.
  std::vector<std::array<std::size_t, 4>> const expectedStarts{{1, 1, 0, 1}, {7, 1, 0, 4}};

  auto const [values, calls] = dense();
  EXPECT_EQ(values.size(), 3);
  EXPECT_EQ(elements(column(values), calls), (Numbers{0.5, 10, 11, 12, 20, 21, 22}));
  EXPECT_EQ(starts(calls), expectedStarts);

  auto const [matrix, intermediates] = sparse();
  EXPECT_EQ(from(matrix.pattern),
            (SparseMatrixPOD{9, 9, {0, 1, 3, 5, 5, 5, 5, 5, 7, 9}, {0, 2, 4, 1, 3, 6, 8, 1, 7}}));
  EXPECT_EQ(elements(matrix.value, intermediates), (Numbers{0.5, 10, 11, 0.25, 12, 20, 21, 0.25, 22}));
  EXPECT_EQ(starts(intermediates), expectedStarts);
}

TEST_F(Composition, StacksTheInstancesInASharedColumn) {
  describe("Still", {1, 3, {0, 0}, {}}, 0);
  model.instance("first", {"Timed"});
  model.instance("still", {"Still"});
  model.instance("last", {"Timed"});
  auto const [matrix, intermediates] = sparse(true);
  // The rows add up to 2 + 2 + 3 + 2 = 9 while the column stays one: `first` has its entry in row
  // 2 + 1 = 3 and `last` in 7 + 1 = 8.
  EXPECT_EQ(from(matrix.pattern), (SparseMatrixPOD{1, 9, {0, 3}, {0, 3, 8}}));
  EXPECT_EQ(elements(matrix.value, intermediates), (Numbers{0.5, 10, 20}));
}

TEST_F(Composition, TakesAnInstanceThatTheParentDoesNotUseAsOnePiece) {
  // The parent refers to `v`, which this instance no longer offers, so nothing has to go between
  // its columns: one piece for the parent, one for the call.
  infos.at("S").ioInfo.interfaceVariables = {{"unused", {matrix_type(2), ArrayRange{0, 2}}}};
  model.instance("s", {"S"});
  EXPECT_EQ(sparse().value.pieces.size(), 2);
}

TEST_F(Composition, RefusesASubsystemThatLacksTheMethod) {
  model.instance("s", {"S"});
  SubsystemMethodInfo& info = infos.at("S");
  // A scalar is not the array of entries that the composition expects. Without a type the lookup
  // by method name fails instead, and in the last case the one by subsystem name.
  info.methodTypes[method] = Id::real;
  EXPECT_THAT(error_text<qbf::BadGet>([&] { dense(); }), testing::HasSubstr("ArrayType"));

  info.methodTypes.clear();
  info.patterns.clear();
  std::string const missing = "Unable to find key in unordered_map.";
  EXPECT_EQ(error_text<std::out_of_range>([&] { dense(); }), missing);
  EXPECT_EQ(error_text<std::out_of_range>([&] { sparse(); }), missing);
  EXPECT_EQ(
      error_text<std::out_of_range>([&] { DsMethodComposition{TV_DS_METHOD_A}({}, context(), {}, {}); }),
      missing);
}

}  // namespace
}  // namespace test
