#pragma once

#include <memory>
#include <span>

#include <boost/function.hpp>

#include "lang/external_function.hpp"
#include "mf/system.hpp"

namespace mf::core {

using lang::core::ExternalFunctionResolver;
using SubsystemSymbolTyper = boost::function<lang::core::Type(SubsystemValuePath const&)>;

template <class Result>
class SharedAnswers;

/// Gives the type of an expression, or throws a `ModelError` that shows the part that is ill-typed: operands
/// that do not fit, a constant index out of range, a path or function that nothing is known of.
///
/// It may be called from several threads at once. It keeps the types of large subexpressions, so asking it
/// about every node of a graph takes time in the size of the graph.
class ExpressionType {
 public:
  using SymbolTypeFcn = boost::function<lang::core::Type(ValuePath const&)>;
  using FunctionTypeFcn =
      boost::function<lang::core::Type(qbf::BasicZtIdPath<1> const&, lang::core::Types const&)>;

  ExpressionType();

  lang::core::Type operator()(Expression const& e) const;
  /// The type of `e`, for a walk that has those of its operands at hand.
  lang::core::Type ofNode(Expression const& e, std::span<lang::core::Type const> operandTypes) const;

  SymbolTypeFcn const& symbolTypeFcn() const { return symbolTypeFcn_; }
  void symbolTypeFcn(SymbolTypeFcn function);
  SubsystemSymbolTyper const& subsystemSymbolTypeFcn() const { return subsystemSymbolTypeFcn_; }
  void subsystemSymbolTypeFcn(SubsystemSymbolTyper function);
  FunctionTypeFcn const& functionTypeFcn() const { return functionTypeFcn_; }
  void functionTypeFcn(FunctionTypeFcn function);

 private:
  SymbolTypeFcn symbolTypeFcn_;
  SubsystemSymbolTyper subsystemSymbolTypeFcn_;
  FunctionTypeFcn functionTypeFcn_;
  std::shared_ptr<SharedAnswers<lang::core::Type>> answers_;
};

/// `ExpressionType::ofNode` for a walk whose results have a member `type`.
template <class Result>
lang::core::Type node_type(ExpressionType const& typer, Expression const& e, std::span<Result> operands) {
  if (operands.size() == 1) return typer.ofNode(e, {&operands[0].type, 1});
  if (operands.size() == 2) return typer.ofNode(e, std::array{operands[0].type, operands[1].type});
  lang::core::Types types;
  for (Result const& operand : operands) types.push_back(operand.type);
  return typer.ofNode(e, types);
}

/// The typer over `values` as they are now. It types them all at once, and so throws a `ModelError` for any
/// undefined path, cycle or ill-typed definition among them. `typer` and `resolver` may be empty.
ExpressionType system_types(Values const& values, SubsystemSymbolTyper const& typer,
                            ExternalFunctionResolver const& resolver);
inline ExpressionType system_types(System const& system, SubsystemSymbolTyper const& typer,
                                   ExternalFunctionResolver const& resolver) {
  return system_types(system.values, typer, resolver);
}
inline ExpressionType system_types(Values const& values, ExternalFunctionResolver const& resolver) {
  return system_types(values, {}, resolver);
}
inline ExpressionType system_types(System const& system, ExternalFunctionResolver const& resolver) {
  return system_types(system.values, {}, resolver);
}

/// The typers of the systems of a bundle.
struct ExpressionTypeBundle {
  /// The typer of the subsystem `name`, or of the top system for the empty name.
  /// Throws `std::out_of_range` for any other.
  ExpressionType const& operator()(qbf::BasicZtIdPath<0> const& name) const { return typers.at(name); }

  qbf::SequenceMap<qbf::BasicZtIdPath<0>, ExpressionType> typers;
};

/// Throws as `system_types` and `subsystems_first` do.
ExpressionTypeBundle system_bundle_types(SystemBundle const& bundle,
                                         ExternalFunctionResolver const& resolver);

}  // namespace mf::core
