#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/optional/optional.hpp>

#include "mf/system.hpp"
#include "units/units.hpp"

// What the engine's tables are made of, still in the terms of the model. Note numbers, also those within
// origins, refer to `SystemMethodData::notes`.
namespace corvanta::compiler::core {

/// An input or an output.
struct SystemIoInfo {
  lang::core::ValuePath path;
  lang::core::Type type;
  unit_manager::UnitExpression unit;
};

/// A continuous variable.
struct SystemVariableData {
  lang::core::ValuePath path;
  lang::core::Type type;
  mf::core::Priority::Type priority = mf::core::Priority::none;
  mf::core::Flags flags;
  bool usedInEquations = false;  ///< Some equation has a mass coefficient for it.
  bool initialRange = false;     ///< Its initial value has bounds.
  boost::optional<mf::core::Origin> origin;
  boost::optional<mf::core::TransformInfo> info;
};

/// A discrete variable.
struct SystemDiscreteData {
  lang::core::ValuePath path;
  lang::core::Type type;
  mf::core::Priority::Type priority = mf::core::Priority::none;
  boost::optional<mf::core::Origin> origin;
  boost::optional<mf::core::TransformInfo> info;
};

/// An observable.
struct SystemObservableData {
  lang::core::ValuePath path;
  lang::core::Type type;
  unit_manager::UnitExpression unit;
  unit_manager::UnitExpression compUnit;
  mf::core::NominalSource::Type nominalSource = mf::core::NominalSource::none;
  mf::core::Priority::Type priority = mf::core::Priority::none;
  double abstol = 0;
  bool lowVariability = false;  ///< It changes only at events, if at all.
  bool used = false;            ///< Its path has a mass coefficient, or it has `ObservableFlag::used`.
  bool flagBit6 = false;        ///< `ObservableFlag::frequency`
  bool flagBit7 = false;        ///< `ObservableFlag::partialFrequency`
  bool flagBit1 = false;        ///< `ObservableFlag::marked`
  bool flagBit8 = false;        ///< `ObservableFlag::selected`
  boost::optional<unsigned> description;  ///< A note.
  boost::optional<mf::core::Origin> origin;
};

/// A zero crossing.
struct SystemZcData {
  lang::core::Type type;
  mf::core::ZcType::Type zcType = mf::core::ZcType::either;
  std::set<mf::core::Origin> origins;
};

/// An assert.
struct SystemAssertData {
  lang::core::AssertType assertType = lang::core::AssertType::error;
  qbf::MessageId messageId;
  std::u16string message;
  std::vector<mf::core::Origin> origins;  ///< Those around its predicate, the outermost first.
};

/// An equation.
struct SystemEquationData {
  lang::core::ArraySize size;
  mf::core::Flags flags;
  std::set<mf::core::Origin> origins;
  bool isSlf = false;             ///< It has the flag "SLF".
  bool isSwitchedLinear = false;  ///< It has the flag "SWITCHED_LINEAR".
};

/// The residual of a constraint equation.
struct SystemCERData {
  std::uint64_t size = 0;  ///< The number of scalars.
  mf::core::Flags flags;
  std::set<mf::core::Origin> origins;
  bool flag = false;  ///< It is linear in the states.
};

/// The residual of an initial equation.
struct SystemICRData {
  std::uint64_t size = 0;  ///< The number of scalars.
  mf::core::Flags flags;
  std::set<mf::core::Origin> origins;
};

/// A parameter.
struct SystemParameterData {
  lang::core::ValuePath path;
  boost::optional<mf::core::Origin> origin;
  lang::core::Type type;
};

/// A derived parameter, of which the engine needs to know only the size.
struct SystemDerivedParameterData {
  lang::core::Type type;
};

/// One `T` for each ground type, in the order of `lang::core::type::all`.
template <class T>
using PerGroundType = std::array<T, lang::core::type::all.size()>;

/// Everything about one system, without its instances, that `ConvertedData::fill` needs.
struct SystemMethodData {
  std::uint64_t inputSize1 = 0;      ///< The number of mode elements.
  std::uint64_t inputSize8 = 0;      ///< The number of real cache elements.
  std::uint64_t inputSize9 = 0;      ///< The number of other cache elements.
  std::uint64_t inputSize7 = 0;      ///< The number of sample hits.
  std::uint64_t inputSize10 = 0;     ///< The number of delayed elements.
  bool outputAnalysisFlag1 = false;  ///< The outputs are affine, with constant coefficients.
  bool outputAnalysisFlag2 = false;  ///< They are so with coefficients that change at events only.
  bool isScalableBuild = false;      ///< The system is one of a bundle.
  std::array<std::vector<SystemIoInfo>, 2> ioInfos;  ///< The inputs, then the outputs.
  std::vector<SystemVariableData> variables;
  std::vector<SystemDiscreteData> discretes;
  std::vector<SystemObservableData> observables;
  std::vector<SystemZcData> zeroCrossings;
  std::vector<SystemAssertData> dynamicAsserts;
  std::vector<SystemAssertData> parameterAsserts;
  std::vector<SystemAssertData> initialAsserts;
  std::vector<SystemEquationData> equations;
  std::vector<SystemCERData> cers;
  std::vector<SystemICRData> icrs;
  PerGroundType<std::vector<SystemParameterData>> parameters;
  PerGroundType<std::vector<SystemDerivedParameterData>> derivedParameters;
  boost::optional<mf::core::Origin> origin;
  std::vector<lang::core::Constant> largeConstants;
  mf::core::Notes notes;
};

}  // namespace corvanta::compiler::core
