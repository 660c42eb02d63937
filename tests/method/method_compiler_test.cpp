/*
 * Compiles small lists of methods and checks the types, patterns, statistics, values and errors
 * that come back. The first tests go through `compile` and read the raw output or the text of the
 * error, while the thread tests also call the compiled methods to compare numbers. Results must
 * not depend on the thread count, neither the values nor the choice of error when several methods
 * fail. The last test exercises `parallel_for` alone, counting how many bodies run at once.
 */
#include "method/method_compiler.hpp"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "any_expressions.hpp"
#include "method/parallel.hpp"
#include "method_systems.hpp"
#include "support/errors.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using namespace testing;
using lang::core::make_matrix;
using lang::core::matrix_type;
using test::fixed_method;

// Takes `methods` by value because the list is moved into the system info. Each call uses a fresh
// MethodCompiler, so nothing carries over from one test to the next.
MethodCompiler::Output compile(System const& system, std::vector<MethodBuildInfo> methods,
                               unsigned long threads = 1) {
  MethodCompiler compiler;
  compiler.systemInfo(test::system_info(system, std::move(methods)));
  compiler.numThreads(threads);
  return compiler.compile();
}

qbf::ZtId numbered(std::size_t i) { return qbf::ZtId("m" + std::to_string(i)); }

// Column starts 0, 1, 2 and row indices 0, 1 place one entry in each column, at (0, 0) and (1, 1).
// A value with this pattern therefore needs exactly two elements.
SparseMatrixPOD const diagonal{2, 2, {0, 1, 2}, {0, 1}};

TEST(MethodCompiler, DescribesTheSystemAndEachMethod) {
  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const w = model.variable("w", make_matrix(1, 2, {0, 0}));
  std::vector const methods{
      fixed_method("scalar", {x > 0}),
      fixed_method("none", {zeros(matrix_type(0, 3))}),
      fixed_method("sparse", {.value = w * x, .pattern = diagonal}),
      fixed_method("pattern", {Constant(lang::core::Tuple{from(diagonal)})}),
      fixed_method("long", {column({Repmat(1.0, {100, 1}), x * x, Repmat(2.0, {100, 1})})}),
      fixed_method("lookups", {Call(Function::lookup1d(), {make_matrix(2, 1, {0, 1}),
                                                           make_matrix(2, 1, {0, 2}), column({x, x, x})})})};
  MethodCompiler::Output const output = compile(model.system(), methods);

  EXPECT_EQ(output.methodTypes.at("scalar"), matrix_type(1, 1, lang::core::type::Id::boolean));
  EXPECT_EQ(output.methodTypes.at("none"), matrix_type(0));
  // The 1 by 2 product is reported as a column of two, one number for each entry of the pattern.
  EXPECT_EQ(output.methodTypes.at("sparse"), matrix_type(2));
  // The method "pattern" is absent here: it returns a pattern as its value, whereas "sparse"
  // returns numbers that are laid out by one.
  EXPECT_THAT(output.patterns, ElementsAre(Pair("sparse", diagonal)));
  // x takes element 0, so the two elements of w begin at 1 and end before 3.
  EXPECT_THAT(span(output.ioInfo.interfaceVariables.at("w").range), Pair(1, 3));
  EXPECT_EQ(output.statistics.at("pattern").operations, 0);
  EXPECT_EQ(output.statistics.at("long").operations, 2);
  // 100 + 1 + 100 elements are stored, though only the middle one depends on x.
  EXPECT_EQ(output.statistics.at("long").results, 201);
  // Equal lookups are made once, and stored thrice.
  EXPECT_EQ(output.statistics.at("lookups").operations, 4);
  EXPECT_EQ(test::CompiledMethods(test::system_info(model.system(), methods)).pattern("pattern"), diagonal);
}

TEST(MethodCompiler, RefusesAMethodThatContradictsItself) {
  auto const error = [](MethodBuildInfo const& method) {
    return test::error_text([&] { compile({}, {method}); });
  };
  // One number cannot fill the two entries of `diagonal`.
  EXPECT_THAT(error(fixed_method("M", {.value = 1.0, .pattern = diagonal})), HasSubstr("'M' has 1 elements"));
  // The intermediate is declared as a column of two, but its expression 1.0 is a scalar.
  EXPECT_THAT(
      error(fixed_method("M", {.value = ValuePath("a"), .intermediates = {{"a", {1.0, matrix_type(2)}}}})),
      HasSubstr("'a' has the type double"));
  // The dependency names a method that is not in the list, and the message has to say which.
  EXPECT_THAT(error({.name = "M", .dependencies = {"later"}}), HasSubstr("later"));
}

TEST(MethodCompiler, EveryThreadCountGivesTheSameBits) {
  test::Random random(1);
  SystemBuilder model;
  test::AnyExpressions make(random, model, false);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<MethodBuildInfo> methods;
  for (std::size_t i = 0; i < 40; ++i) {
    // Each adds a term to the values of those that it depends on.
    auto const builder = [&, own = make({}, 5)](auto const&, DependencyValues const& dependencies,
                                                auto const&) {
      // The method's own term goes first, which is what lets `element(0)` pick it out further
      // down.
      Expressions parts{own};
      for (boost::any const& value : dependencies) parts.push_back(boost::any_cast<Expression>(value));
      // Builders may run at the same time on several threads, and `threads` is shared by all of
      // them.
      std::lock_guard const lock(mutex);
      threads.insert(std::this_thread::get_id());
      // Dependents receive only `own`, not the whole column, so a method has at most three
      // elements however long its chain of dependencies. The `any_cast` above relies on this
      // second member being an Expression.
      return MethodBuildResult{column(parts), own};
    };
    methods.push_back({numbered(i), builder});
    // Both names have a lower number than i, so there can be no cycle, and the first eight methods
    // can start at once. At i = 16 both are m8, so a repeated dependency is covered too.
    if (i >= 8) methods.back().dependencies = {numbered(i / 2), numbered(i - 8)};
  }
  SystemInfo const info = test::system_info(model.system(), methods);
  test::CompiledMethods const one(info);
  // This has to come before the compile with eight threads, whose builders add their own ids to
  // the same set.
  EXPECT_THAT(threads, ElementsAre(std::this_thread::get_id()));
  test::CompiledMethods const eight(info, {}, {}, 8);

  auto const own = [&](std::size_t i) { return one.call(numbered(i)).value.element(0); };
  // m30 depends on m15 (30 / 2) and m22 (30 - 8), and their terms must follow its own in the order
  // in which the dependencies are listed.
  EXPECT_EQ(eight.call("m30").value, make_matrix(3, 1, {own(30), own(15), own(22)}));
  for (MethodBuildInfo const& method : methods)
    EXPECT_EQ(one.call(method.name).value, eight.call(method.name).value);
}

TEST(MethodCompiler, EveryThreadCountThrowsForTheFirstMethodThatFails) {
  // The first of the list is the last to be tried, since it waits for another.
  std::vector methods{fixed_method("m0", {1.0})};
  while (methods.size() < 20) {
    // `i` is taken before the push, so it equals the index of the method and the error text tells
    // which one threw.
    auto const fail = [i = methods.size()](auto const&...) -> MethodBuildResult {
      throw std::range_error(std::to_string(i));
    };
    methods.push_back({numbered(methods.size()), fail});
  }
  // m1 cannot start until m0 is built, while m2 to m19 are free to fail earlier. The error must
  // still be that of m1.
  methods[1].dependencies = {"m0"};
  for (unsigned long const threads : {1, 8}) {
    EXPECT_EQ(test::error_text<std::range_error>([&] { compile({}, methods, threads); }), "1");
  }
}

TEST(ParallelFor, KeepsToItsThreadCount) {
  std::atomic<int> running = 0;
  std::vector<int> visits(200);
  parallel_for(visits.size(), 2, [&](std::size_t i) {
    // The increment returns this body's own count atomically; a separate read could see changes
    // made by another thread.
    EXPECT_LE(++running, 2);
    // No lock is needed, since distinct indices write to distinct elements.
    ++visits[i];
    // The pause keeps bodies overlapping long enough for a surplus thread to show up in the count.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    --running;
  });
  EXPECT_THAT(visits, Each(1));
}

}  // namespace
}  // namespace corvanta::compiler::core
