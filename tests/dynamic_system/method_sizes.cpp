/*
 * Calls the methods of a compiled system through an Evaluator and compares the length of each
 * result with the element counts in the system's record. SizeCheck finds a method by name, marks
 * its id in a bitset, calls it and measures what comes back. A matrix takes two steps: its pattern
 * is checked first, and the number of entries found there is the length expected of its values.
 * Entry counts of M and ICRM also serve as row counts for further matrices, so those two are
 * checked before the matrices that depend on them. At the end the bitset must be full, so a method
 * that no list names fails the check.
 */
#include <bitset>

#include "engine/method_name.hpp"
#include "fixture.hpp"

namespace test {
namespace {

/// A size that the record does not tell.
constexpr std::size_t any = SIZE_MAX;

/// Checks the sizes of methods by name, and notes which it has seen.
class SizeCheck {
 public:
  explicit SizeCheck(Evaluator& evaluator) : evaluator_(evaluator) {}

  // The kind of the result decides which view is measured; a kind that is neither real nor integer
  // is read as flags. A wrong length is reported with the method's name, and the remaining names
  // are still checked.
  void vectors(std::size_t expected, std::initializer_list<char const*> names) {
    for (char const* name : names) {
      example::Result const& result = call(name);
      std::size_t const length = result.kind() == TV_DS_RESULT_REAL  ? result.reals().size()
                                 : result.kind() == TV_DS_RESULT_INT ? result.integers().size()
                                                                     : result.flags().size();
      EXPECT_EQ(length, expected) << name;
    }
  }

  /// Checks the pattern `name`_P, and gives its number of entries.
  std::size_t pattern(std::string const& name, std::size_t rows, std::size_t columns) {
    // The pattern is a method of its own, so this marks the id of `name`_P and leaves that of the
    // values unmarked.
    QbSparsityPattern const& p = call(name + "_P").pattern();
    EXPECT_TRUE(rows == any || p.numRows == rows) << name << " has " << p.numRows << " rows";
    EXPECT_TRUE(columns == any || p.numColumns == columns) << name << " has " << p.numColumns << " columns";
    // The columns are compressed: jc holds numColumns + 1 offsets, and the last is the total. Two
    // columns with 1 and 3 entries give jc = 0, 1, 4, hence 4 entries; without columns the total
    // is jc[0].
    std::size_t const entries = p.jc[p.numColumns];
    // Only the first `entries` row indices are looked at, as ir may have more room than that.
    EXPECT_THAT(copy_of(std::span(p.ir, entries)), testing::Each(testing::Lt(p.numRows))) << name;
    return entries;
  }

  /// Checks the pattern and the entries of a matrix, and gives their number.
  std::size_t matrix(char const* name, std::size_t rows, std::size_t columns) {
    // The pattern goes first because its entry count is the only source for the expected length of
    // the values.
    std::size_t const entries = pattern(name, rows, columns);
    vectors(entries, {name});
    return entries;
  }

  void matrices(std::size_t rows,
                std::initializer_list<std::pair<char const*, std::size_t>> namesAndColumns) {
    for (auto const& [name, columns] : namesAndColumns) matrix(name, rows, columns);
  }

  bool hasSeenAll() const { return seen_.all(); }

 private:
  // The id is marked before the call, and an id beyond the bitset makes `set` throw
  // std::out_of_range.
  example::Result const& call(std::string const& name) {
    TvDsMethodId const id = torvik_engine::DynamicSystemMethodName::get().getDsId(name);
    seen_.set(id);
    return evaluator_.call(id);
  }

  Evaluator& evaluator_;
  std::bitset<TV_DS_NUM_METHODS> seen_;
};

// Sums rows times columns: a 2 by 3 record and a scalar give 7. With a count of 0 the pointer may
// be null, as it is for a system without inputs.
template <class Record>
std::size_t element_total(Record const* records, std::size_t count) {
  std::size_t total = 0;
  for (Record const& record : std::span(records, count)) total += record.rows * record.cols;
  return total;
}

}  // namespace

void expect_sizes_follow_counts(Evaluator& evaluator, std::size_t excludedRanges) {
  TvDynamicSystem const& system = evaluator.system();
  TvCounts const& n = system.counts;
  std::size_t const x = n.numVariableElements, u = element_total(system.inputs, system.numInputs), t = 1;
  std::size_t const d = n.numRealDiscreteElements, w = n.inputSize10,
                    p = n.numParameterElements[TV_PARAMETER_REAL];
  std::size_t const equations = n.numEquationElements, initial = n.numIcrElements;
  std::size_t const y = element_total(system.outputs, system.numOutputs);
  SizeCheck check(evaluator);

  // This is the number of stored entries of M, not equations times x. The derivatives of M have
  // one row for each stored entry, so an M with 3 entries needs 3 rows in DXM.
  std::size_t const mass = check.matrix("M", equations, x);
  check.matrices(mass, {{"DXM", x}, {"DDM", d}, {"DUM", u}, {"DTM", t}, {"DPM", p}});
  check.matrices(equations, {{"A", x},
                             {"B", u},
                             {"C", t},
                             {"DXF", x},
                             {"DUF", u},
                             {"DTF", t},
                             {"DDF", d},
                             {"DWF", w},
                             {"DNF", any}});
  check.matrices(any, {{"DPDXF", p}, {"QX", x}, {"QU", u}, {"QT", t}, {"Q1", t}});
  check.matrix("DXCER", n.numCerElements, x);
  check.matrices(initial, {{"DXICR", x}, {"DDICR", d}});
  // The inner call checks ICRM and hands its entry count on as the rows of its derivatives.
  check.matrices(check.matrix("ICRM", initial, x), {{"DXICRM", x}, {"DDICRM", d}});
  check.matrices(y, {{"DXY", x}, {"DUY", u}, {"DTY", t}});
  check.matrices(w, {{"DXTAU", x}, {"DUTAU", u}, {"DTTAU", t}});
  for (auto const& [name, rows] :
       {std::pair{"TDUF", equations}, {"TDUICR", initial}, {"MDUY", y}, {"TDUY", y}})
    check.pattern(name, rows, u);
  for (auto const& [name, rows] : {std::pair{"TDXF", equations}, {"MDXY", y}, {"TDXY", y}})
    check.pattern(name, rows, x);

  check.vectors(mass, {"VMM"});
  check.vectors(equations, {"F", "VMF", "SLF", "EQ_PARAMETER_LINEAR", "EQ_SCALABLE_LINEAR",
                            "EQ_SWITCHED_LINEAR", "EQ_NONLINEAR", "EQ_TOLERANCE"});
  check.vectors(
      x, {"X_INITIAL", "X_TOLERANCE", "LV", "SLV", "NLDV", "SCALABLE_LV", "X_RANGE_MIN", "X_RANGE_MAX"});
  check.vectors(n.numCerElements, {"CER"});
  check.vectors(initial, {"ICR", "ICR_INIT_MODE", "ICR_RESERVED", "ICR_LINEAR"});
  check.vectors(y, {"Y"});
  check.vectors(n.inputSize1, {"MODE"});
  check.vectors(n.numZeroCrossingElements, {"ZC"});
  check.vectors(n.inputSize8, {"CACHE_REAL"});
  check.vectors(n.inputSize9, {"CACHE_NON_REAL"});
  check.vectors(d,
                {"UPDATE1_REAL", "UPDATE2_REAL", "UPDATE1_REAL_FLAG", "UPDATE2_REAL_FLAG", "D_INITIAL_REAL"});
  // The subtraction is unsigned, so `excludedRanges` must not exceed d.
  check.vectors(d - excludedRanges, {"D_RANGE_MIN", "D_RANGE_MAX"});
  check.vectors(n.numNonRealDiscreteElements,
                {"UPDATE1_NON_REAL", "UPDATE2_NON_REAL", "UPDATE1_NON_REAL_FLAG", "UPDATE2_NON_REAL_FLAG",
                 "D_INITIAL_NON_REAL"});
  check.vectors(n.inputSize7, {"SAMPLE_OFFSET", "SAMPLE_PERIOD"});
  check.vectors(element_total(system.observables, n.numObservables), {"LOG"});
  check.vectors(n.numDynamicAsserts, {"ASSERT_DYNAMIC"});
  check.vectors(n.numParameterAsserts, {"ASSERT_PARAMETER"});
  check.vectors(n.numInitialAsserts, {"ASSERT_INITIAL"});
  check.vectors(w, {"TAU", "DELAY_SIGNAL", "DELAY_HISTORY", "TAU_MAX"});
  check.vectors(n.numFlagBit8ObservableElements, {"OBS_INITIAL", "OBS", "OBS_EXPAND", "OBS_LINEAR"});
  // The pointer moves one count further with each name, so the names must stay in the order of the
  // array.
  std::uint64_t const* derived = n.numDerivedParameterElements;
  for (char const* name : {"DERIVED_LOGICAL", "DERIVED_INTEGER", "DERIVED_INDEX", "DERIVED_REAL"})
    check.vectors(*derived++, {name});
  // This has to come last, after every list above has marked its methods.
  EXPECT_TRUE(check.hasSeenAll());
}

}  // namespace test
