/*
 * Builds difference quotients by parameters from the blocks of another matrix. The blocks are
 * first flattened to stored entries, and a row function then forms the quotients of an entry when
 * asked for its row. Row count and columns are settled beforehand, so they do not depend on
 * whether the system has entries.
 */
#include "methods/matrix_difference.hpp"

#include "methods/empty_subsystem_matrix_info.hpp"
#include "methods/matrix_flatten.hpp"
#include "methods/messages.hpp"
#include "methods/value_lists.hpp"
#include "mf/arithmetic.hpp"

namespace corvanta::compiler::core {
namespace {

void require_one_element(ValuePath const& path, BuildContext const& context) {
  auto const& parameter = mf::core::value_of(context.system().values, path).get<mf::core::Parameter>();
  if (lang::core::element_count(parameter.type) != 1) {
    throw_model_error(context, ds::DifferenceByArrayParameter(path, parameter.type), parameter.origin);
  }
}

mf::core::Derivatives finite_difference_derivatives(Expression const& e, BuildContext const& context) {
  ParameterPerturbation const& perturbation = context.parameterPerturbation();
  mf::core::Derivatives quotients;
  // A quotient is formed only for the parameters that `perturbation` returns for this expression,
  // and the test for a single element covers just those.
  for (auto const& [parameter, perturbed] : perturbation(e)) {
    require_one_element(parameter, context);
    quotients.emplace(
        mf::core::Var(parameter),
        mf::core::select(mf::core::eq(parameter, 0.0), mf::core::zeros(context.expressionType()(e)),
                         (perturbed - e) / perturbation.step(parameter)));
  }
  return quotients;
}

}  // namespace

MatrixInfo MatrixDifferenceBuilder::operator()(BuildContext const& context,
                                               DependencyValues const& dependencies) const {
  SizedValues const entries = MatrixFlattenBuilder{rows}(context, dependencies);
  MatrixInfo info{entries.size(), pairs(context), empty_rows(entries)};
  if (context.isParameterSystem()) {
    // The entries are copied into the closure because the local list ends with this call.
    info.rowFcn = [entries, &context](std::size_t i) {
      return RowInfo{finite_difference_derivatives(entries[i].first, context), entries[i].second};
    };
  }
  return info;
}

}  // namespace corvanta::compiler::core
