/*
 * Registers four matrices whose blocks lie ready in the regularization data, by states, by inputs
 * and twice by time, and a pattern for each. One accessor template serves them all: a member
 * pointer picks the list of blocks, while the row sizes are common to the four.
 */
#include "methods/matrix_method.hpp"
#include "methods/method_table.hpp"

namespace corvanta::compiler::core {
namespace {

template <std::vector<mf::core::Derivatives> RegularizationData::*blocks>
struct AccessRegularization {
  static std::size_t rowCount(BuildContext const& context) {
    return context.regularizationData().rowSizes.size();
  }
  static RowInfo row(BuildContext const& context, std::size_t i) {
    // The list of blocks is indexed without a check, so it needs an entry for every row size, even
    // where a row has no blocks.
    RegularizationData const& data = context.regularizationData();
    return {(data.*blocks)[i], data.rowSizes[i]};
  }
};
using QxFcn = AccessRegularization<&RegularizationData::qx>;
using QuFcn = AccessRegularization<&RegularizationData::qu>;
using QtFcn = AccessRegularization<&RegularizationData::qt>;
using Q1Fcn = AccessRegularization<&RegularizationData::q1>;

template <TvDynamicSystemInputIdTag input, class Access>
using Q = MatrixMethod<input, Access>;

}  // namespace

void register_regularization_methods(MethodTable& table) {
  table.sparse(TV_DS_METHOD_QX, Q<TV_DS_INPUT_STATES, QxFcn>(), CoupledRows<QxFcn>());
  table.sparse(TV_DS_METHOD_QU, Q<TV_DS_INPUT_INPUTS, QuFcn>(), UncoupledRows<QxFcn>());
  // Both matrices by time have the single column that all systems share, so they need no rows for
  // the instances.
  table.sparse(TV_DS_METHOD_QT, Q<TV_DS_INPUT_TIME, QtFcn>(), sharedTimeColumn);
  table.sparse(TV_DS_METHOD_Q1, Q<TV_DS_INPUT_TIME, Q1Fcn>(), sharedTimeColumn);
  table.pattern(TV_DS_METHOD_QX_P, TV_DS_METHOD_QX);
  table.pattern(TV_DS_METHOD_QU_P, TV_DS_METHOD_QU);
  table.pattern(TV_DS_METHOD_QT_P, TV_DS_METHOD_QT);
  table.pattern(TV_DS_METHOD_Q1_P, TV_DS_METHOD_Q1);
}

}  // namespace corvanta::compiler::core
