#include "registry/adapters.hpp"

namespace corvanta::compiler::core {
namespace {

template <class F>
struct ContextAdapter {
  auto operator()(boost::any const& context) const { return function(build_context(context)); }

  F function;
};

template <class F>
struct ContextAdapterData {
  auto operator()(boost::any const& context, DependencyValues const& dependencies) const {
    return function(build_context(context), dependencies);
  }

  F function;
};

using AdaptedValues = ContextAdapterData<ValuesFcn>;
using AdaptedMatrixInfo = ContextAdapterData<MatrixInfoFcn>;
using AdaptedPairs = ContextAdapter<PairsFcn>;

mf::core::ExpressionType const& get_expression_type(boost::any const& context) {
  return build_context(context).expressionType();
}

mf::core::IdDifferentiator const& get_id_differentiator(boost::any const& context) {
  return build_context(context).idDifferentiator();
}

mf::core::IdDifferentiator const& get_id_differentiator_extended(boost::any const& context) {
  return build_context(context).extendedJacobianData().idDifferentiator;
}

/// The selector refers to `context`, which outlives the build.
JacobianMethodBuilder::Selector get_selector_extended(boost::any const& context) {
  return
      [&context](std::size_t row) { return !build_context(context).extendedJacobianData().eqNonlinear[row]; };
}

}  // namespace

AdaptedNumericMethodBuilder::AdaptedNumericMethodBuilder(core::ValuesFcn values,
                                                         lang::core::type::Id elementType,
                                                         mf::core::TypeSet const& accepted,
                                                         DenseComposition composition)
    : NumericMethodBuilder(AdaptedValues{std::move(values)}, get_expression_type, elementType, accepted,
                           std::move(composition)) {}

AdaptedNumericMethodBuilder::AdaptedNumericMethodBuilder(core::ValuesFcn values,
                                                         lang::core::type::Id elementType,
                                                         DenseComposition composition)
    : NumericMethodBuilder(AdaptedValues{std::move(values)}, get_expression_type, elementType,
                           std::move(composition)) {}

AdaptedRealMethodBuilder::AdaptedRealMethodBuilder(core::ValuesFcn values, DenseComposition composition)
    : RealMethodBuilder(AdaptedValues{std::move(values)}, get_expression_type, std::move(composition)) {}

AdaptedRealMethodDerivativeBuilderRegular::AdaptedRealMethodDerivativeBuilderRegular(
    core::PairsFcn pairs, SparseComposition composition)
    : RealMethodDerivativeBuilder(AdaptedPairs{std::move(pairs)}, get_expression_type, get_id_differentiator,
                                  defaultSelector(), std::move(composition)) {}

AdaptedRealMethodDerivativeBuilderExtended::AdaptedRealMethodDerivativeBuilderExtended(
    core::PairsFcn pairs, SparseComposition composition)
    : RealMethodDerivativeBuilder(AdaptedPairs{std::move(pairs)}, get_expression_type,
                                  get_id_differentiator_extended, get_selector_extended,
                                  std::move(composition)) {}

AdaptedSparseMethodBuilder::AdaptedSparseMethodBuilder(core::MatrixInfoFcn matrixInfo,
                                                       SparseComposition composition,
                                                       lang::core::type::Id elementType)
    : SparseMethodBuilder(AdaptedMatrixInfo{std::move(matrixInfo)}, std::move(composition), elementType) {}

AdaptedSubsystemRealMatrixInfoFcnRegular::AdaptedSubsystemRealMatrixInfoFcnRegular(
    JacobianMethodBuilder::SizedValuesFcn values, PairsFcn pairs)
    : SubsystemRealMatrixInfoFcn(std::move(values), std::move(pairs), get_expression_type,
                                 get_id_differentiator, JacobianMethodBuilder::defaultSelector()) {}

MatrixInfo AdaptedSubsystemRealMatrixInfoFcnRegular::operator()(mf::core::SubsystemInstances const& instances,
                                                                BuildContext const& context,
                                                                DependencyValues const& dependencies,
                                                                SubsystemMethodInfos const& infos) const {
  return SubsystemRealMatrixInfoFcn::operator()(instances, context, dependencies, infos);
}

VarSizePairs SVPVarsizeExtractor::operator()(mf::core::SubsystemInstances const& instances,
                                             SubsystemMethodInfos const& infos) const {
  VarSizePairs columns;
  for (auto const& [id, instance] : instances) {
    for (auto const& [path, variable] : infos.at(instance.subsystemName).ioInfo.interfaceVariables) {
      columns.push_back(
          {mf::core::Var(mf::core::SubsystemValuePath{id, path}), element_count(variable.type)});
    }
  }
  return columns;
}

}  // namespace corvanta::compiler::core
