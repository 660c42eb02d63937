#pragma once

#include <vector>

#include <boost/any.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "method/input_info.hpp"
#include "method/sparse_pattern.hpp"

namespace corvanta::compiler::core {

/// A continuous variable of a system, which its parents may use.
struct InterfaceVariableInfo {
  lang::core::Type type;
  IndexRange range;  ///< Within the states of that system.
};
using InterfaceVariables = qbf::SequenceMap<ValuePath, InterfaceVariableInfo>;

/// The values of a system itself, without those of its instances.
struct SystemIOInfo {
  std::vector<InputInfo> inputInfos;  ///< By input id.
  InterfaceVariables interfaceVariables;
};

/// By method name.
using MethodPatterns = boost::unordered_map<qbf::ZtId, SparseMatrixPOD>;
using MethodTypes = boost::unordered_map<qbf::ZtId, lang::core::Type>;

/// What a compiled system offers to the systems that instantiate it.
struct SubsystemMethodInfo {
  SystemIOInfo ioInfo;
  /// By input id: the size of the input with those of all instances below added; 0 where `is_T_or_S` holds.
  std::vector<std::size_t> callArguments;
  MethodPatterns patterns;
  boost::any context;  ///< For the caller's own use.
  MethodTypes methodTypes;
  std::vector<LargeConstant> largeConstants;  ///< Its own, and then those of each instance.
};

/// By subsystem name.
using SubsystemMethodInfos = boost::unordered_map<qbf::BasicZtIdPath<0>, SubsystemMethodInfo>;

/// Types the interface variables of `instances`, and outlives its arguments. Asked for any other value, or
/// for one of a subsystem that `infos` does not hold, it throws a `ModelError` that names the culprit.
mf::core::SubsystemSymbolTyper subsystem_symbol_typer(mf::core::SubsystemInstances const& instances,
                                                      SubsystemMethodInfos const& infos);

}  // namespace corvanta::compiler::core
