#pragma once

#include <boost/unordered/unordered_map.hpp>

#include "exec/statistics.hpp"
#include "method/types.hpp"
#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// By method name.
using MethodStatistics = boost::unordered_map<qbf::ZtId, exec::core::FunctionStatistics>;
/// By subsystem name; the top system has the empty one.
using BundleMethodStatistics = boost::unordered_map<qbf::BasicZtIdPath<0>, MethodStatistics>;

/// Adds up what the process has compiled. It keeps sums only, and is safe from any thread.
class SystemBundleStatistics {
 public:
  struct Totals {
    std::size_t compiles = 0;
    std::size_t systems = 0;    ///< A subsystem counts once per compile, however many instances it has.
    std::size_t equations = 0;  ///< Of those systems, as they were written.
    MethodStatistics methods;
  };

  /// Records one compile. Nothing is typed, so the resolver is not asked.
  static void add(mf::core::System const& system, MethodStatistics const& statistics,
                  ExternalFunctionResolver const& resolver);
  static void add(mf::core::SystemBundle const& bundle, BundleMethodStatistics const& statistics,
                  ExternalFunctionResolver const& resolver);

  static Totals totals();
};

}  // namespace corvanta::compiler::core
