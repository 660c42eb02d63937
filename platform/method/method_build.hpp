#pragma once

#include <vector>

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <boost/optional/optional.hpp>

#include "method/subsystem_info.hpp"
#include "method/types.hpp"

namespace corvanta::compiler::core {

/// A method of one system, as expressions.
struct MethodBuildResult {
  Expression value;
  boost::any dependencyValue;                ///< What the methods that depend on this one are handed.
  IntermediateValues intermediates;          ///< What `value` uses besides the values of the system.
  boost::optional<SparseMatrixPOD> pattern;  ///< Of a matrix method.
};

/// Builds one method from the context of a system. It may be called from several threads at once.
using MethodBuilder = boost::function<MethodBuildResult(boost::any const& context, DependencyValues const&,
                                                        SubsystemMethodInfos const&)>;

/// The value of a method extended over the subsystem instances, and the calls that it names.
template <class T>
struct CompostionResult {
  T value;
  IntermediateValues intermediates;
};

template <class T>
using Composition = boost::function<CompostionResult<T>(
    T const& own, boost::any const& context, DependencyValues const&, SubsystemMethodInfos const&)>;

/// A builder's way to the typer of the system, which knows every value that its methods use.
using ExpressionTypeFcn = boost::function<mf::core::ExpressionType const&(boost::any const& context)>;

struct MethodBuildInfo {
  qbf::ZtId name;
  MethodBuilder builder;
  std::vector<qbf::ZtId> dependencies;
};

/// Collects methods in an order in which they can be built.
class MethodBuildInfoSequenceBuilder {
 public:
  /// Appends a method. Throws a `qbf::InternalException` if its name is taken or a dependency is not yet
  /// there.
  MethodBuildInfoSequenceBuilder& addBuilder_(qbf::ZtId name, MethodBuilder const& builder,
                                              std::vector<qbf::ZtId> dependencies);

  std::vector<MethodBuildInfo> const& finish() const { return infos_; }

 private:
  std::vector<MethodBuildInfo> infos_;
};

}  // namespace corvanta::compiler::core
