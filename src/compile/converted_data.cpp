/*
 * Expands the collected data of one system into flat tables of records, together with their
 * counts. ConvertedData::fill runs the steps: it reserves room, lets a RecordMaker append the
 * records, and only then takes the counts from the sizes of the finished tables. In the element
 * tables an array item becomes one numbered record per element, while inputs, outputs, observables
 * and asserts get a single record whatever their size. Texts go through one shared string table,
 * and records point to their origins by a start index and a count in a separate origin table.
 */
#include "corvanta_ds/converted_data.hpp"

#include <algorithm>
#include <string_view>

#include "compile/large_constants.hpp"
#include "compile/origin_tables.hpp"
#include "compile/records.hpp"
#include "method/converters.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::ValuePath;
using mf::core::Origin;
using mf::core::TransformInfo;

// Combines the bits of the flags whose names match exactly. A flag that is not in the table is
// passed over without an error, so a new flag has no effect until it is listed here.
std::uint32_t variable_flags(mf::core::Flags const& flags) {
  static constexpr std::pair<std::string_view, TvVariableFlag> known[] = {
      {"NODAL", TV_VARIABLE_NODAL},   {"OUTPUT", TV_VARIABLE_OUTPUT}, {"INPUT", TV_VARIABLE_INPUT},
      {"SIGNAL", TV_VARIABLE_SIGNAL}, {"TIME", TV_VARIABLE_TIME},     {"INTEG", TV_VARIABLE_INTEG}};
  std::uint32_t bits = 0;
  for (qbf::ZtId const& flag : flags) {
    for (auto const& [name, bit] : known) {
      if (flag.view() == name) bits |= bit;
    }
  }
  return bits;
}

std::int64_t rows_of(lang::core::Type const& type) { return static_cast<std::int64_t>(type.size().m()); }
std::int64_t columns_of(lang::core::Type const& type) { return static_cast<std::int64_t>(type.size().n()); }

/// Appends `record` once for each of `count` elements, and numbers them.
template <class Record>
void append_elements(std::vector<Record>& table, Record record, std::size_t count) {
  // The record was passed by value, so numbering it leaves the caller's copy alone. A count of 3
  // appends elements 0, 1 and 2, and a count of 0 appends nothing.
  for (record.element = 0; record.element < count; ++record.element) append_record(table, record);
}

/// Turns the items of one system into records.
class RecordMaker {
 public:
  RecordMaker(SystemMethodData const& data, ConvertedData& tables)
      : notes_(data.notes),
        tables_(tables),
        strings_(tables.stringTable),
        prefix_(data.origin ? note(data.origin->path) : "") {
    // Both lookups must be complete before the first call of add: variables, discretes and zero
    // crossings consult them, and make_records adds variables and discretes ahead of the
    // observables.
    for (auto const& observable : data.observables) {
      if (observable.description) descriptions_.insert({observable.path, note(*observable.description)});
      if (!observable.flagBit8) unselectedObservables_.insert(observable.path);
    }
  }

  void add(SystemIoInfo const& io, std::vector<IoRecord>& table) {
    // The path is looked up once and serves as both the path and the name of the record.
    char const* const path = strings_(io.path);
    append_record(table, {.path = path,
                          .rows = io.type.size().m(),
                          .cols = io.type.size().n(),
                          .unit = strings_(io.unit),
                          .name = path});
  }

  // Flags, use and initial range are set here because variableRecord also serves real discretes,
  // which do not have them.
  void add(SystemVariableData const& variable) {
    VariableRecord record = variableRecord(variable);
    record.flags = variable_flags(variable.flags);
    record.usedInEquations = variable.usedInEquations;
    record.initialRange = variable.initialRange;
    append_elements(tables_.variableElements, record, element_count(variable.type));
  }

  void add(SystemDiscreteData const& discrete) {
    std::size_t const count = element_count(discrete.type);
    // Real discretes share the record type of continuous variables, with units, nominal and shape.
    // The others go to a table of their own, with only path, object and description. Each table
    // numbers the elements of an item from 0.
    if (discrete.type.isReal()) {
      append_elements(tables_.realDiscreteElements, variableRecord(discrete), count);
    } else {
      append_elements(tables_.nonRealDiscreteElements,
                      {.path = strings_(discrete.path),
                       .object = objectOf(discrete.origin),
                       .description = descriptionOf(discrete.path)},
                      count);
    }
  }

  // An observable keeps its shape in rows and cols instead of being split, so a 3 by 2 observable
  // is one record here. The size of the table is therefore the number of observables, not of their
  // elements.
  void add(SystemObservableData const& observable) {
    append_record(tables_.observables,
                  {.path = strings_(observable.path),
                   .object = objectOf(observable.origin),
                   .rows = rows_of(observable.type),
                   .cols = columns_of(observable.type),
                   .unit = strings_(observable.unit),
                   .abstol = observable.abstol,
                   .compUnit = strings_(observable.compUnit),
                   .nominalSource = nominal_source_converter(observable.nominalSource),
                   .initMode = priority_to_init_mode(observable.priority),
                   .lowVariability = observable.lowVariability,
                   .used = observable.used,
                   .frequency = frequency_partfreq_to_enum(observable.flagBit6, observable.flagBit7),
                   .flagBit1 = observable.flagBit1,
                   .flagBit8 = observable.flagBit8,
                   .description = descriptionOf(observable.path)});
  }

  void add(SystemZcData const& crossing) {
    // The origins are appended once per crossing, before its elements, so all elements of an array
    // crossing share the same range of origin records.
    auto const origins = summariseOrigins(notes_, crossing.origins, tables_.zeroCrossingOrigins, strings_);
    // The origin may name an observable, which is no place; its container is.
    ValuePath const path{qbf::TableString(relative(origins.path))};
    ZeroCrossingRecord const record{
        .object = origins.object,
        .originCount = origins.originCount,
        .firstOrigin = origins.firstOrigin,
        .location = unselectedObservables_.contains(path) ? strings_(path.head()) : strings_(path),
        .file = origins.file,
        .zcType = crossing.zcType};
    // A type that is no array counts as one element without asking for its size.
    std::size_t const count = crossing.type.isArray() ? element_count(crossing.type) : 1;
    for (std::size_t i = 0; i < count; ++i) append_record(tables_.zeroCrossingElements, record);
  }

  void add(SystemEquationData const& equation) {
    // The summary is made once per equation, and append_elements then copies it into each element.
    // An equation of 4 elements with 2 origins thus adds 4 equation records but only 2 origin
    // records.
    auto record = residualRecord<EquationRecord>(equation.origins, tables_.equationOrigins);
    record.flags = get_equation_flags(equation.flags);
    record.domain = get_equation_domain(equation.flags);
    record.switchedLinear = equation.isSwitchedLinear;
    record.nominal = 1.0;
    record.unit = unitOne_;
    append_elements(tables_.equationElements, record, equation.size.numElements());
  }

  // Here the size is already a number of elements, unlike that of an equation, which has to be
  // asked for it.
  void add(SystemCERData const& constraint) {
    auto record = residualRecord<CerRecord>(constraint.origins, tables_.cerOrigins);
    record.flags = get_cer_flags(constraint.flags);
    record.flag = constraint.flag;
    append_elements(tables_.cerElements, record, constraint.size);
  }

  void add(SystemICRData const& initial) {
    auto record = residualRecord<IcrRecord>(initial.origins, tables_.icrOrigins);
    record.flags = get_icr_flags(initial.flags);
    append_elements(tables_.icrElements, record, initial.size);
  }

  // The three kinds of assert differ only in their tables, which the caller passes in. The two
  // must belong together, because firstOrigin is an index into originTable.
  void add(SystemAssertData const& assertion, std::vector<AssertRecord>& table,
           std::vector<OriginRecord>& originTable) {
    auto const origins = summariseOrigins(notes_, assertion.origins, originTable, strings_);
    // The record keeps just one bit of the assert type: whether it is a warning.
    append_record(table, {.object = origins.object,
                          .originCount = origins.originCount,
                          .firstOrigin = origins.firstOrigin,
                          .location = strings_(relative(origins.path)),
                          .file = origins.file,
                          .typeFlag = assertion.assertType == lang::core::AssertType::warning,
                          .message = strings_(assertion.message),
                          .messageId = strings_(assertion.messageId)});
  }

  void add(SystemParameterData const& parameter, std::vector<ParameterRecord>& table) {
    std::size_t const count = element_count(parameter.type);
    // Each element also carries the total, so a parameter of 3 elements gives records with element
    // 0, 1 and 2 and numElements 3 in all of them.
    append_elements(table,
                    {.path = strings_(parameter.path),
                     .object = objectOf(parameter.origin),
                     .description = empty_,
                     .numElements = count,
                     .flag = true},
                    count);
  }

 private:
  /// What the records of a continuous and of a real discrete variable have in common.
  template <class Variable>
  VariableRecord variableRecord(Variable const& variable) {
    VariableRecord record{.path = strings_(variable.path),
                          .object = objectOf(variable.origin),
                          .nominal = 1.0,
                          .unit = unitOne_,
                          .rows = rows_of(variable.type),
                          .cols = columns_of(variable.type),
                          .initMode = priority_to_init_mode(variable.priority),
                          .description = descriptionOf(variable.path)};
    // A description taken from an observable of the same path wins. In that case the path and the
    // object of the variable also stay as they are, since describeTransformed replaces all of them
    // together.
    if (variable.info && !descriptions_.contains(variable.path)) describeTransformed(record, *variable.info);
    return record;
  }

  /// Tells the user what a variable that a transform introduced stands for.
  void describeTransformed(VariableRecord& record, TransformInfo const& info) {
    std::string description = qbf::ustring_to_utf8_string(info.description);
    // With the prefix "sys", the text "slope of sys.x" becomes "slope of x": the match starts at
    // 9, and 3 + 1 characters are erased, the point included. Only the first match is removed, and
    // with an empty prefix none is sought.
    std::size_t const at = prefix_.empty() ? std::string::npos : description.find(prefix_ + '.');
    if (at != std::string::npos) description.erase(at, prefix_.size() + 1);
    record.description = strings_(description);
    // The new path is built from the old one, which must still be in the record at this point.
    // relative returns a view into the temporary joined string, so the view has to reach the
    // string table within the same statement.
    record.path = strings_(relative(qbf::join_dotted(qbf::ustring_to_utf8_string(info.object), record.path)));
    // MAX_NOTE marks a transform without a note; the object found from the variable's origin is
    // then kept.
    if (info.note != Origin::MAX_NOTE) record.object = note(info.note);
  }

  /// What the records of the three kinds of equation have in common.
  template <class Record>
  Record residualRecord(std::set<Origin> const& origins, std::vector<OriginRecord>& originTable) {
    // firstOrigin and originCount describe the records just appended to originTable, so the caller
    // must pass the table that goes with the kind of record it asks for.
    auto const summary = summariseOrigins(notes_, origins, originTable, strings_);
    return {.name = empty_,
            .object = summary.object,
            .originCount = summary.originCount,
            .firstOrigin = summary.firstOrigin};
  }

  /// `path` as seen from the system, if it begins with the system's own path. The path must end there or go
  /// on with a point: "system.x" does not lie inside "sys".
  std::string_view relative(std::string_view path) const {
    // With the prefix "sys", "sys.x" gives "x" and "sys" itself gives an empty view, while
    // "other.x" comes back unchanged.
    if (!path.starts_with(prefix_)) return path;
    std::string_view const rest = path.substr(prefix_.size());
    // An empty prefix matches every path without a boundary to check, so this test is left out for
    // it.
    if (!prefix_.empty() && !rest.empty() && !rest.starts_with('.')) return path;
    return rest.substr(rest.starts_with('.') ? 1 : 0);
  }

  char const* note(unsigned number) { return strings_(notes_.note(number)); }
  char const* objectOf(boost::optional<Origin> const& origin) {
    return origin ? note(origin->object) : empty_;
  }
  char const* descriptionOf(ValuePath const& path) const {
    auto const* const description = descriptions_.lookup(path);
    return description ? *description : empty_;
  }

  // Members are initialised in the order of their declaration. notes_ and strings_ must stay above
  // empty_, unitOne_ and prefix_, whose initialisers use them.
  mf::core::Notes const& notes_;
  ConvertedData& tables_;
  StringTable& strings_;
  char const* empty_ = strings_("");
  char const* unitOne_ = strings_("1");
  std::string prefix_;
  /// An observable also describes the variable of the same path.
  qbf::SequenceMap<ValuePath, char const*> descriptions_;
  // The observables whose flagBit8 is not set. A zero crossing whose origin names one of them is
  // located at the head of the path.
  qbf::SequenceSet<ValuePath> unselectedObservables_;
};

/// Sizes the tables that grow with the states for one record per item, which is the rule.
void reserve_records(SystemMethodData const& data, ConvertedData& tables) {
  // This only saves reallocations and limits nothing: array items produce more records than items,
  // and the tables then grow as usual.
  tables.variableElements.reserve(data.variables.size());
  tables.observables.reserve(data.observables.size());
  tables.equationElements.reserve(data.equations.size());
  tables.equationOrigins.reserve(data.equations.size());
  tables.parameterElements[TV_PARAMETER_REAL].reserve(data.parameters[TV_PARAMETER_REAL].size());
}

void make_records(SystemMethodData const& data, ConvertedData& tables) {
  // The maker reads all observables as it is built, so it has to be made before any records are
  // added.
  RecordMaker maker(data, tables);
  // Passes the target tables on to add, and their number and types pick the overload. Within a
  // table the records follow the order of the items.
  auto const addAll = [&](auto const& items, auto&... targets) {
    for (auto const& item : items) maker.add(item, targets...);
  };
  auto const& [inputs, outputs] = data.ioInfos;
  addAll(inputs, tables.inputs);
  addAll(outputs, tables.outputs);
  addAll(data.variables);
  addAll(data.discretes);
  addAll(data.observables);
  addAll(data.zeroCrossings);
  addAll(data.equations);
  addAll(data.cers);
  addAll(data.icrs);
  addAll(data.dynamicAsserts, tables.dynamicAsserts, tables.dynamicAssertOrigins);
  addAll(data.parameterAsserts, tables.parameterAsserts, tables.parameterAssertOrigins);
  addAll(data.initialAsserts, tables.initialAsserts, tables.initialAssertOrigins);
  for (std::size_t g = 0; g < data.parameters.size(); ++g) {
    // The table of a ground type has the same index as its list of parameters, which counts_of
    // relies on too.
    addAll(data.parameters[g], tables.parameterElements[g]);
  }
}

TvCounts counts_of(SystemMethodData const& data, ConvertedData const& tables) {
  // This counts elements and not variables: a differentiated state of 3 elements adds 3, since
  // each of its records carries the flag.
  auto const inEquations =
      std::ranges::count(tables.variableElements, true, &VariableRecord::usedInEquations);
  TvCounts counts{.numVariableElements = tables.variableElements.size(),
                  .numRealDiscreteElements = tables.realDiscreteElements.size(),
                  .numVariableElementsInEquations = static_cast<std::uint64_t>(inEquations),
                  .numEquationElements = tables.equationElements.size(),
                  .numCerElements = tables.cerElements.size(),
                  .numIcrElements = tables.icrElements.size(),
                  .inputSize1 = data.inputSize1,
                  .numNonRealDiscreteElements = tables.nonRealDiscreteElements.size(),
                  .inputSize8 = data.inputSize8,
                  .inputSize9 = data.inputSize9,
                  .numObservables = tables.observables.size(),
                  .numZeroCrossingElements = tables.zeroCrossingElements.size(),
                  .numDynamicAsserts = tables.dynamicAsserts.size(),
                  .numDynamicAssertOrigins = tables.dynamicAssertOrigins.size(),
                  .numParameterAsserts = tables.parameterAsserts.size(),
                  .numParameterAssertOrigins = tables.parameterAssertOrigins.size(),
                  .numInitialAsserts = tables.initialAsserts.size(),
                  .numInitialAssertOrigins = tables.initialAssertOrigins.size(),
                  .numZeroCrossingOrigins = tables.zeroCrossingOrigins.size(),
                  .numEquationOrigins = tables.equationOrigins.size(),
                  .numCerOrigins = tables.cerOrigins.size(),
                  .numIcrOrigins = tables.icrOrigins.size(),
                  .inputSize7 = data.inputSize7,
                  .inputSize10 = data.inputSize10};
  for (auto const& observable : data.observables) {
    // The table has one record per observable, so the elements have to be added up from the types.
    // A 2 by 3 observable with this flag adds 6 here but 1 to numObservables.
    if (observable.flagBit8) counts.numFlagBit8ObservableElements += element_count(observable.type);
  }
  for (std::size_t g = 0; g < data.parameters.size(); ++g) {
    counts.numParameterElements[g] = tables.parameterElements[g].size();
    // Derived parameters have no table whose size could be taken, so their elements are counted
    // from the types.
    for (auto const& derived : data.derivedParameters[g]) {
      counts.numDerivedParameterElements[g] += element_count(derived.type);
    }
  }
  return counts;
}

}  // namespace

// Records and pointers are appended to what the tables already hold, so this expects an object
// whose tables are still empty.
void ConvertedData::fill(SystemMethodData const& data) {
  reserve_records(data, *this);
  make_records(data, *this);
  // Assigns only the TvCounts base and leaves the tables alone. It must follow make_records,
  // because nearly all counts are table sizes.
  static_cast<TvCounts&>(*this) = counts_of(data, *this);
  outputAnalysisFlag1 = data.outputAnalysisFlag1;
  outputAnalysisFlag2 = data.outputAnalysisFlag2;
  isScalableBuild = data.isScalableBuild;
  largeConstants = data.largeConstants;
  // The pointers are taken from the object's own copies of the constants, which keep the elements
  // alive after data is gone. Entry i of both lists belongs to the same constant.
  for (auto const& constant : largeConstants) largeConstantData.push_back(element_data(constant));
}

}  // namespace corvanta::compiler::core
