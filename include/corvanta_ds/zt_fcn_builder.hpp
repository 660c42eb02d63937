#pragma once

#include <functional>
#include <string>

#include "corvanta_ds/export.hpp"
#include "method/input_info.hpp"

namespace corvanta::compiler::core {

/// The function text cannot express something that an output holds.
struct CORVANTA_DS_API CannotGenerateZENTAKFunctionInternal
    : qbf::Cloneable<CannotGenerateZENTAKFunctionInternal, qbf::InternalException> {
  /// Its id and its text are the name of the class.
  CannotGenerateZENTAKFunctionInternal() : Cloneable("CannotGenerateZENTAKFunctionInternal") {}
};

/// Writes expressions of a system as one function of the ZENTAK language, which computes them from the states
/// x, the inputs u, the time t and, on request, the modes m, and returns them as one row.
class CORVANTA_DS_API ZtFcnBuilder {
 public:
  /// Gives the layout of one input of the system.
  using InputInfoFcn = std::function<InputInfo const&(TvDynamicSystemInputIdTag)>;

  /// `values` and `exprType` must outlive the builder.
  ZtFcnBuilder(InputInfoFcn inputInfo, mf::core::Values const& values,
               mf::core::ExpressionType const& exprType)
      : inputInfo_(std::move(inputInfo)), values_(&values), exprType_(&exprType) {}

  /// The text of the function `functionName`, whose outputs are `outputName` with a number and whose result
  /// is `outputName` with an "s". Empty constants are left out; if nothing else is there, the text is empty.
  /// Without `withModes` there is no parameter m, and a mode is computed from its definition, a table lookup
  /// in it as a `griddedInterpolant`.
  ///
  /// Throws the message `ds::CannotGenerateZENTAKFunction`, which names the objects at fault through `notes`,
  /// if an output uses a parameter, a derived parameter, a discrete or delayed value, a sample hit, or a
  /// table lookup itself or through an intermediate; `qbf::BadGet` if it uses a value of a subsystem; and
  /// `CannotGenerateZENTAKFunctionInternal` for whatever else the language cannot express, an unknown path,
  /// and nesting more than 1,000 levels deep. A use of an intermediate is a level besides those of its
  /// definition, so a chain of definitions such as w_k = w_(k-1) + u takes two levels a link, and is refused
  /// from 500 links on.
  std::string get(std::string const& functionName, std::string const& outputName, Expressions const& outputs,
                  mf::core::Notes const& notes, bool withModes) const;

 private:
  InputInfoFcn inputInfo_;
  mf::core::Values const* values_;
  mf::core::ExpressionType const* exprType_;
};

}  // namespace corvanta::compiler::core
