/*
 * Keeps process-wide sums over compiles in one mutex-guarded state. Both `add` overloads end in
 * the one for bundles, which resolves the names to systems first and then adds under the lock;
 * `totals` reads under the same lock.
 */
#include "method/statistics.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace corvanta::compiler::core {
namespace {

struct Collected {
  std::mutex mutex;
  SystemBundleStatistics::Totals totals;
};

// The local static is constructed on first use, and the language makes that safe when several
// threads arrive at once.
Collected& collected() {
  static Collected state;
  return state;
}

}  // namespace

void SystemBundleStatistics::add(mf::core::System const& system, MethodStatistics const& statistics,
                                 ExternalFunctionResolver const& resolver) {
  // A lone system becomes a bundle's top system, so its statistics go under the empty name.
  add(mf::core::SystemBundle{system}, {{"", statistics}}, resolver);
}

void SystemBundleStatistics::add(mf::core::SystemBundle const& bundle,
                                 BundleMethodStatistics const& statistics, ExternalFunctionResolver const&) {
  // Everything is looked up before anything is added, so that a compile counts wholly or not at all.
  std::vector<std::pair<mf::core::System const*, MethodStatistics const*>> systems;
  for (auto const& [name, methods] : statistics) {
    // A name that the bundle lacks makes `at` throw here, while the sums are still untouched. The
    // pointers refer into the arguments, which outlive the call.
    systems.emplace_back(
        name.empty() ? &bundle.topSystem : &bundle.subsystems.at(qbf::BasicZtIdPath<1>(name)), &methods);
  }
  auto& [mutex, totals] = collected();
  std::lock_guard const lock(mutex);
  ++totals.compiles;
  for (auto const& [system, methods] : systems) {
    ++totals.systems;
    totals.equations += system->equations.size();
    for (auto const& [method, function] : *methods) {
      // The first use of a method name creates its entry.
      exec::core::FunctionStatistics& sum = totals.methods[method];
      sum.operations += function.operations;
      sum.results += function.results;
    }
  }
}

SystemBundleStatistics::Totals SystemBundleStatistics::totals() {
  std::lock_guard const lock(collected().mutex);
  // The result is copied while the lock is still held, so a caller never sees half a compile.
  return collected().totals;
}

}  // namespace corvanta::compiler::core
