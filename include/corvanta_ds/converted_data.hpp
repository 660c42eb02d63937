#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvanta_ds/export.hpp"
#include "corvanta_ds/system_method_data.hpp"
#include "engine/tables.h"
#include "method/string_table.hpp"

namespace corvanta::compiler::core {

/// The records of the tables are the engine's own; "engine/tables.h" describes their fields.
using IoRecord = TvIoRecord;
using VariableRecord = TvVariableRecord;
using DiscreteRecord = TvDiscreteRecord;
using ObservableRecord = TvObservableRecord;
using ZeroCrossingRecord = TvZeroCrossingRecord;
using AssertRecord = TvAssertRecord;
using EquationRecord = TvEquationRecord;
using CerRecord = TvCerRecord;
using IcrRecord = TvIcrRecord;
using ParameterRecord = TvParameterRecord;
using OriginRecord = TvOriginRecord;

/// The counts and tables of a compiled system, in the form in which the engine reads them.
///
/// Copies share the texts and the elements of the large constants, so the pointers in a copy are valid as
/// long as it lives. Only one thread at a time may add texts to an object or any of its copies.
struct CORVANTA_DS_API ConvertedData : TvCounts {
  /// No records, and all counts zero.
  ConvertedData() : TvCounts() {}

  /// A lasting copy of a UTF-8 text, for a record of this object.
  char const* operator()(std::string const& text) { return stringTable(text); }

  /// Makes the records of a system and sets all counts and flags. It is meant for an object without records.
  ///
  /// Throws `qbf::BadGet` for a value that is a tuple, and `std::bad_variant_access` for a large constant
  /// that is no array; the object is then partly filled.
  void fill(SystemMethodData const& data);

  /// These three are those of `SystemMethodData`.
  bool outputAnalysisFlag1 = false;
  bool outputAnalysisFlag2 = false;
  bool isScalableBuild = false;

  /// The tables named "...Elements" have one record per scalar, the others one per item.
  std::vector<IoRecord> inputs;
  std::vector<IoRecord> outputs;
  std::vector<VariableRecord> variableElements;
  std::vector<VariableRecord> realDiscreteElements;
  std::vector<DiscreteRecord> nonRealDiscreteElements;
  std::vector<ObservableRecord> observables;
  std::vector<ZeroCrossingRecord> zeroCrossingElements;
  std::vector<AssertRecord> dynamicAsserts;
  std::vector<AssertRecord> parameterAsserts;
  std::vector<AssertRecord> initialAsserts;
  std::vector<EquationRecord> equationElements;
  std::vector<CerRecord> cerElements;
  std::vector<IcrRecord> icrElements;
  PerGroundType<std::vector<ParameterRecord>> parameterElements;

  /// The owners of what `largeConstantData` points to.
  std::vector<lang::core::Constant> largeConstants;
  /// The constant table of the compiled methods: the first element of each large constant.
  std::vector<void const*> largeConstantData;

  /// The tables into which the `firstOrigin` of a record counts.
  std::vector<OriginRecord> equationOrigins;
  std::vector<OriginRecord> cerOrigins;
  std::vector<OriginRecord> icrOrigins;
  std::vector<OriginRecord> dynamicAssertOrigins;
  std::vector<OriginRecord> parameterAssertOrigins;
  std::vector<OriginRecord> initialAssertOrigins;
  std::vector<OriginRecord> zeroCrossingOrigins;

  /// The owner of every text of the records.
  StringTable stringTable;
};

/// Keeps one of each set of large constants that agree in type, shape and every bit. `largeConstantData` gets
/// one pointer for each former constant, and the result tells which of the kept ones that is.
///
/// Throws `std::bad_variant_access` for a constant that is no array, and then leaves `data` as it was.
CORVANTA_DS_API std::vector<std::size_t> consolidate_repeated_large_array(ConvertedData& data);

}  // namespace corvanta::compiler::core
