/*
 * Gives the names of methods from a table that the first call fills from the engine.
 */
#include "method/types.hpp"

#include "engine/method_name.hpp"

namespace corvanta::compiler::core {

qbf::ZtId const& method_name(TvDsMethodIdTag id) {
  // Being local, the table is built on first use, even if that comes during static initialisation.
  static std::vector<qbf::ZtId> const names = [] {
    auto const& table = torvik_engine::DynamicSystemMethodName::get();
    std::vector<qbf::ZtId> checked;
    checked.reserve(TV_DS_NUM_METHODS);
    for (int i = 0; i < TV_DS_NUM_METHODS; ++i) {
      checked.push_back(qbf::detail::ZtIdCheck()(table.getName(static_cast<TvDsMethodIdTag>(i))));
    }
    return checked;
  }();
  return names.at(id);
}

}  // namespace corvanta::compiler::core
