/*
 * Turns compiled systems into text that shows numbers exactly, and compares the texts: with and
 * without threads in the compiler, between two processes, and among threads that share a compiler
 * or a compiled record. report() is the common measure, and report_on_everything() adds the
 * generated code and ten random systems to it. A last test runs many compiles and watches the heap
 * and the executable mappings.
 */
#include <cstdlib>
#include <fstream>
#include <future>
#include <malloc.h>
#include <sstream>

#include <gtest/gtest.h>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "engine/method_name.hpp"
#include "method/mode_fcn.hpp"
#include "reliability/random_system.hpp"
#include "support/all_methods_model.hpp"
#include "support/record_caller.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;

void write_tables(std::ostream& out, TvDynamicSystem const& system) {
  TvCounts const& counts = system.counts;
  // Hashes the struct as raw bytes, so a count added to it is covered without a change here, and
  // so is any padding.
  out << qbf::hash_bytes(&counts, sizeof counts) << '\n';
  for (auto const& r : std::span(system.variableElements, counts.numVariableElements)) {
    out << r.path << r.element << r.object << r.usedInEquations << '\n';
  }
  for (auto const& r : std::span(system.equationElements, counts.numEquationElements)) {
    out << r.object << r.flags << r.firstOrigin << r.originCount << '\n';
  }
  for (auto const& r : std::span(system.equationOrigins, counts.numEquationOrigins))
    out << r.file << r.beginLine << '\n';
  for (auto const& r : std::span(system.observables, counts.numObservables))
    out << r.path << r.unit << r.used << '\n';
  for (auto const& r : std::span(system.zeroCrossingElements, counts.numZeroCrossingElements))
    out << r.location << '\n';
}

/// The tables of a system and the results of all its methods, to the bit.
std::string report(TvDynamicSystem const& system, test::MethodInputs const& inputs) {
  std::ostringstream out;
  write_tables(out, system);
  test::MethodCaller const methods = test::record_caller(system);
  for (int i = 0; i < TV_DS_NUM_METHODS; ++i) {
    auto const id = static_cast<TvDsMethodId>(i);
    // Hexadecimal floats show the exact value, where the default six digits would hide a
    // difference in the last bits.
    out << '\n' << i << ':' << std::hexfloat;
    if (torvik_engine::is_pattern_method(id)) {
      test::SparseMatrixPOD const pattern = methods.pattern(id);
      out << testing::PrintToString(pattern.jc)
          << qbf::hash_bytes(pattern.ir.data(), pattern.ir.size() * sizeof(int));
    } else {
      for (double const element : methods.values(id, inputs)) out << ' ' << element;
    }
  }
  return out.str();
}

DynamicSystemCompiler compiler_with(bool multipleThread) {
  DynamicSystemCompiler compiler;
  compiler.multipleThread(multipleThread);
  return compiler;
}

std::string generated_text(DynamicSystemCompiler compiler) {
  SystemBuilder model;
  Expression before = model.input("u");
  for (char const* name : {"a", "b", "c", "d", "e"}) {
    Expression const x = model.variable(name);
    Expression const flow = model.intermediate(name + std::string("_flow"), tanh(before - x) + 2.0 * x + 1.0);
    model.equation(dot(x) - select(model.mode(name + std::string("_on"), x > 0.0), flow, 0.0) - flow);
    before = flow;
  }
  // The service is reached through get() and not passed in, so it is switched on just for this
  // compile. The compiler comes by value, so generateZTCode() does not change the caller's.
  KvModeFcn& service = KvModeFcn::get();
  service.enabled(true);
  compiler.generateZTCode(true);
  compiler(model.system());
  service.enabled(false);
  std::ostringstream out;
  for (auto const& entry : service.entries())
    std::visit([&](auto const& content) { out << content; }, entry.content);
  return out.str();
}

std::string report_on_everything(DynamicSystemCompiler const& compiler) {
  std::string text =
      generated_text(compiler) + report(*compiler(test::all_methods_model()), test::all_methods_point());
  for (std::uint64_t seed = 0; seed < 10; ++seed) {
    test::RandomSystem const random(seed);
    // The inputs go in without the derived parameters: the numbers need only repeat, not be right.
    text += report(*compiler(random.model.system()), random.inputs);
  }
  return text;
}

TEST(Repeatability, EveryThreadCountGivesTheSameBits) {
  EXPECT_EQ(report_on_everything(compiler_with(true)), report_on_everything(compiler_with(false)));
}

// The second process starts this test afresh, at other addresses, and finds the first one's digest set.
TEST(RepeatabilityDeathTest, AnotherRunGivesTheSameBits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string const digest = std::to_string(std::hash<std::string>()(report_on_everything({})));
  // The final 0 keeps a value that is already set. The child recomputes `digest` but finds its
  // parent's in the variable; overwriting it would compare the child's digest with itself.
  setenv("CORVANTA_FIRST_DIGEST", digest.c_str(), 0);
  // _Exit() skips destructors and exit handlers, so the status tells nothing but the comparison.
  EXPECT_EXIT(std::_Exit(digest == std::getenv("CORVANTA_FIRST_DIGEST") ? 0 : 1), testing::ExitedWithCode(0),
              "");
}

/// Runs `task` on several threads at once, and expects the result that it gives alone.
void expect_same_on_threads(std::size_t count, std::function<std::string()> const& task) {
  // std::launch::async forces real threads, as the default policy may defer a task until get().
  // The caller runs the task too, so up to `count` + 1 runs overlap.
  std::vector<std::future<std::string>> results;
  while (results.size() < count) results.push_back(std::async(std::launch::async, task));
  std::string const alone = task();
  for (auto& result : results) EXPECT_EQ(result.get(), alone);
}

TEST(Threads, ShareOneCompilerAndOneModel) {
  DynamicSystemCompiler const compiler = compiler_with(true);
  System const model = test::all_methods_model();
  expect_same_on_threads(2, [&] { return report(*compiler(model), test::all_methods_point()); });
}

TEST(Threads, CallTheMethodsOfOneRecord) {
  DynamicSystemHandle const compiled = DynamicSystemCompiler()(test::all_methods_model());
  // The threads share the record but make their own callers and inputs, so a method that kept
  // scratch data in the record could give mixed results here.
  expect_same_on_threads(8, [&] {
    std::string text;
    for (int round = 0; round < 20; ++round) text += report(*compiled, test::all_methods_point());
    return text;
  });
}

std::size_t executable_bytes() {
  std::ifstream maps("/proc/self/maps");
  std::size_t total = 0;
  // A line starts with its address range in hexadecimal: 00400000-00452000 r-xp adds 0x52000
  // bytes. stoull stops at the blank after the range, and mappings with other permissions are left
  // out.
  for (std::string line; std::getline(maps, line);) {
    std::size_t const dash = line.find('-');
    if (line.find(" r-xp ") == std::string::npos) continue;
    total += std::stoull(line.substr(dash + 1), nullptr, 16) - std::stoull(line.substr(0, dash), nullptr, 16);
  }
  return total;
}

TEST(Memory, AThousandCompilesLeaveTheProcessNoLarger) {
  auto const rounds = [](std::uint64_t first, std::uint64_t stop) {
    for (std::uint64_t round = first; round < stop; ++round) {
      // Ten systems take turns, and the compiled one is released within its round, so growth over
      // many rounds means that something was kept.
      test::RandomSystem random(round % 10);
      // A new name each time, so that a table of names would show.
      random.model.output("output" + std::to_string(round), 1.0);
      test::record_caller(*DynamicSystemCompiler()(random.model.system()))
          .values(TV_DS_METHOD_F, random.inputs);
    }
    return std::pair(mallinfo2().uordblks + mallinfo2().hblkhd, executable_bytes());
  };
  // The first 100 rounds let one-time allocations settle before the baseline is taken. The 16,000
  // bytes allowed for the next 1000 rounds are 16 a round.
  auto const [heap, code] = rounds(0, 100);
  auto const [heapAfter, codeAfter] = rounds(100, 1100);
  EXPECT_EQ(codeAfter, code);
  // The allocator counts the blocks in its own caches as used; this is less than one more block a round.
  EXPECT_LT(heapAfter, heap + 16'000);
}

}  // namespace
}  // namespace corvanta::compiler::core
