#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <thread>

#include <gmock/gmock.h>

#include "exec/arithmetic.hpp"
#include "exec/emitter.hpp"
#include "exec/module_compiler.hpp"
#include "exec/reach.hpp"
#include "exec/routines.hpp"
#include "exec/schedule.hpp"
#include "qbf/exception.hpp"

namespace {
thread_local std::size_t allocations = 0;
}

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  return std::malloc(size);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return operator new(size); }
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace exec::core {
namespace {

using lang::core::op::Id;

Operand const input(Area::argument, 0);

/// The program that has the effects of `graph` and gives `result`.
std::shared_ptr<Program> scheduled(Graph graph, Operand result) {
  Goal const goal{.effect = graph.takeEffect(), .results = {result}};
  return std::make_shared<Program>(schedule(std::move(graph), goal));
}

/// A function from one array of doubles to one double.
class Native {
 public:
  Native(Graph graph, Operand result) {
    Function const function(lang::core::Type(), scheduled(std::move(graph), result));
    auto const compiler = NativeModuleCompilerFactory().clone()->makeModuleCompiler(1);
    compiler->add(0, ExecId("module"), Module(ExecId("f"), function));
    modules_ = compiler->finish();
    function_ = modules_->lookup(ExecId("module"), ExecId("f"));
  }

  CompiledModules::Fcn const& function() const { return function_; }
  double operator()(double const* array) const {
    double result = 0;
    function_(&result, &array);
    return result;
  }

 private:
  std::unique_ptr<CompiledModules> modules_;
  CompiledModules::Fcn function_;
};

/// With s the sum of all x·i: s plus the sum of all x·i - s. That keeps all `count` products alive at once.
Operand crowded_sum(Graph& graph, std::size_t count) {
  Arithmetic arithmetic(graph);
  auto const term = [&](std::size_t i) {
    return arithmetic.apply(Id::product, input, graph.literal(static_cast<double>(i)));
  };
  Operand total = graph.literal(0);
  for (std::size_t i = 0; i < count; ++i) total = arithmetic.apply(Id::sum, total, term(i));
  Operand result = total;
  for (std::size_t i = 0; i < count; ++i)
    result = arithmetic.apply(Id::sum, result, arithmetic.apply(Id::difference, term(i), total));
  return result;
}

double expected_crowded_sum(double x, double count) { return x * count * (count - 1) / 2 * (2 - count); }

TEST(NativeCode, AMillionOperationsCompileAndRunOnASmallStack) {
  static constexpr std::size_t count = 250'000;
  auto const work = [](void* result) -> void* {
    Graph graph;
    Operand const sum = crowded_sum(graph, count);
    EXPECT_GT(graph.nodes().size(), 999'990);
    double const x = 0.5;
    *static_cast<double*>(result) = Native(std::move(graph), sum)(&x);
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  double result = 0;
  ASSERT_EQ(pthread_create(&thread, &attributes, work, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_NEAR(result / expected_crowded_sum(0.5, count), 1, 1e-10);
}

TEST(NativeCode, NestedCallsFromManyThreadsAllocateNothingOnceWarm) {
  Graph innerGraph;
  Operand const innerSum = crowded_sum(innerGraph, 100);
  Native const inner(std::move(innerGraph), innerSum);

  // The first result lies in the outer call's scratch space while the second call works in its own.
  Graph graph;
  lang::core::ExternalFunctionInstance const callee({}, inner.function());
  Operand const first = call_with_addresses(graph, callee, {input})[0];
  Operand const second = call_with_addresses(graph, callee, {input + 1})[0];
  // And a lookup on a grid from the input, whose value at its last point is 2.
  LookupQueries const axis{Elements(input, 2), input + 1, false};
  Operand const last =
      look_up(graph, {&axis, 1}, graph.constant(lang::core::make_matrix(2, 1, {0, 2})), 1)[0];
  Arithmetic arithmetic(graph);
  Operand const sum = arithmetic.apply(Id::sum, arithmetic.apply(Id::sum, first, second), last);
  Native const outer(std::move(graph), sum);

  std::vector<std::jthread> threads;
  for (double x = 0; x < 8; ++x) {
    threads.emplace_back([&outer, x] {
      double const array[] = {x, 10};
      outer(array);
      std::size_t const before = allocations;
      for (int round = 0; round < 1000; ++round)
        ASSERT_EQ(outer(array), expected_crowded_sum(x + 10, 100) + 2);
      EXPECT_EQ(allocations, before);
    });
  }
}

TEST(NativeCode, CallsOfOneCalleeAlongAnArrayRunInALoop) {
  Graph innerGraph;
  Operand const twice = Arithmetic(innerGraph).apply(Id::product, input, innerGraph.literal(2));
  Native const inner(std::move(innerGraph), twice);
  lang::core::ExternalFunctionInstance const callee({}, inner.function());
  // The callee on each element of the input, each result in its place in the output.
  auto const program = [&](std::size_t count) {
    Graph graph;
    std::vector<Operand> results;
    for (std::size_t i = 0; i < count; ++i)
      results.push_back(call_with_addresses(graph, callee, {input + i})[0]);
    Goal const goal{.effect = graph.takeEffect(),
                    .type = lang::core::matrix_type(count, 1),
                    .results = {Elements(std::move(results))}};
    return std::make_shared<Program>(schedule(std::move(graph), goal));
  };

  auto const many = program(300);
  // Beyond a few calls, where the displacements of the scratch space grow to four bytes, not at all.
  EXPECT_EQ(emit(*many).bytes.size(), emit(*program(20)).bytes.size());
  auto const compiler = NativeModuleCompilerFactory().makeModuleCompiler(1);
  compiler->add(0, ExecId("module"), Module(ExecId("f"), Function(lang::core::matrix_type(300, 1), many)));
  auto const modules = compiler->finish();
  std::vector<double> in(300), out(300), expected(300);
  for (std::size_t i = 0; i < in.size(); ++i) expected[i] = 2 * (in[i] = 0.5 + static_cast<double>(i));
  double const* const arguments = in.data();
  modules->lookup(ExecId("module"), ExecId("f"))(out.data(), &arguments);
  EXPECT_EQ(out, expected);
}

TEST(NativeCode, ReachesWhatA32BitDisplacementReachesAndNoFurther) {
  struct Case {
    std::int64_t bytes;
    bool fits;
  };
  for (auto const [bytes, fits] :
       {Case{0, true}, Case{INT32_MAX, true}, Case{INT32_MIN, true}, Case{std::int64_t{INT32_MAX} + 1, false},
        Case{std::int64_t{INT32_MIN} - 1, false}}) {
    EXPECT_EQ(as_displacement(bytes), fits ? std::optional<std::int32_t>(bytes) : std::nullopt) << bytes;
  }
}

TEST(NativeCode, RefusesAnElementBeyondTheReachOfADisplacementAsItIsEmitted) {
  Graph innerGraph;
  Operand const twice = Arithmetic(innerGraph).apply(Id::product, input, innerGraph.literal(2));
  Native const inner(std::move(innerGraph), twice);
  lang::core::ExternalFunctionInstance const callee({}, inner.function());
  struct Case {
    char const* use;
    Operand (*result)(Graph&, lang::core::ExternalFunctionInstance const&, Operand element);
  };
  Case const cases[] = {
      {"an array", [](Graph&, auto const&, Operand element) { return element; }},
      {"an argument", [](Graph& graph, auto const& callee,
                         Operand element) { return call_with_addresses(graph, callee, {element})[0]; }},
  };
  // The last double that lies less than 2 GiB past the start of the input, and the first that does not. No
  // such input is made: the offsets are known as the code is written.
  constexpr std::size_t lastNear = (std::size_t{1} << 31) / sizeof(double) - 1;
  auto const program = [&](Case const& c, std::size_t element) {
    Graph graph;
    Operand const result = c.result(graph, callee, input + element);
    return scheduled(std::move(graph), result);
  };
  auto const compile = [](std::shared_ptr<Program> program) {
    auto const compiler = NativeModuleCompilerFactory().makeModuleCompiler(1);
    compiler->add(0, ExecId("module"), Module(ExecId("f"), Function(lang::core::Type(), std::move(program))));
  };
  for (Case const& c : cases) {
    EXPECT_NO_THROW(compile(program(c, lastNear))) << c.use;
    EXPECT_THAT([&] { compile(program(c, lastNear + 1)); },
                testing::ThrowsMessage<qbf::MessageException>(
                    testing::StrEq("A function needs more than 2147483647 bytes to reach into " +
                                   std::string(c.use) + ".\n  In the function 'f' of the module 'module'.")));
  }
}

TEST(NativeCode, ReachesNeighboursAtTheEndOfTheReachOfADisplacement) {
  // A register that moves along with the accesses is put ahead of them, which near 2 GiB would take it out of
  // reach. The neighbours end at the last double that lies less than 2 GiB past the start of the input, or
  // at the first that does not.
  constexpr std::size_t lastNear = (std::size_t{1} << 31) / sizeof(double) - 1;
  auto const compile = [](std::size_t second) {
    Graph graph;
    Operand const sum = Arithmetic(graph).apply(Id::sum, input + (second - 1), input + second);
    auto const compiler = NativeModuleCompilerFactory().makeModuleCompiler(1);
    compiler->add(0, ExecId("module"),
                  Module(ExecId("f"), Function(lang::core::Type(), scheduled(std::move(graph), sum))));
  };
  EXPECT_NO_THROW(compile(lastNear));
  EXPECT_THAT([&] { compile(lastNear + 1); },
              testing::ThrowsMessage<qbf::MessageException>(
                  testing::StrEq("A function needs more than 2147483647 bytes to reach into an array.\n  In "
                                 "the function 'f' of the module 'module'.")));
}

TEST(NativeCode, WorksInScratchSpaceThatADisplacementReachesAndNoMore) {
  // The code reaches every byte of its scratch space from the start, so that it has less than 2 GiB.
  constexpr std::size_t twoGiB = std::size_t{1} << 31;
  Graph graph;
  EXPECT_NO_THROW(graph.reserve(twoGiB - sizeof(double), Storage::real));
  EXPECT_THAT([&] { graph.reserve(1, Storage::boolean); },
              testing::ThrowsMessage<qbf::MessageException>(
                  testing::StrEq("A function needs more than 2147483647 bytes to work in.")));
}

TEST(NativeCode, GivesEachInstanceTheListOfTheSinkOfItsOwnCall) {
  // The callee notes the error sink that it gets.
  using Sink = std::tuple<void const*, void const*, void const*>;
  static std::vector<Sink> seen;
  seen.clear();
  lang::core::ExternalFunctionInstance const note({}, [](void* result, void const* arguments) {
    auto const& node = **static_cast<SinkNode const* const*>(arguments);
    seen.emplace_back(node.list, node.instance, node.callersSink);
    *static_cast<double*>(result) = 1;
  });
  Graph innerGraph;
  Operand const noted = call_with_addresses(innerGraph, note, {input})[0];
  Native const inner(std::move(innerGraph), noted);
  lang::core::ExternalFunctionInstance const callee({}, inner.function());

  // Two instances, each called with a sink of its own, which lie in the same array one node apart.
  auto const first = std::make_shared<int>(1), second = std::make_shared<int>(2);
  constexpr std::size_t nodeElements = sizeof(SinkNode) / sizeof(double);
  Graph graph;
  Operand const a = call_with_addresses(graph, callee, {input}, first)[0];
  Operand const b = call_with_addresses(graph, callee, {input + nodeElements}, second)[0];
  Operand const sum = Arithmetic(graph).apply(Id::sum, a, b);
  Native const outer(std::move(graph), sum);

  int lists[2];
  SinkNode const sinks[] = {{&lists[0], nullptr, nullptr}, {&lists[1], nullptr, nullptr}};
  EXPECT_EQ(outer(reinterpret_cast<double const*>(sinks)), 2);
  EXPECT_THAT(seen, testing::ElementsAre(Sink(&lists[0], first.get(), &sinks[0]),
                                         Sink(&lists[1], second.get(), &sinks[1])));
}

TEST(NativeCode, ItsPagesAreNotWritableAndGoWithIt) {
  auto const anonymousCode = [] {
    std::vector<std::string> mappings;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.find("xp ") != line.npos && line.find_first_of("/[") == line.npos) mappings.push_back(line);
    }
    return mappings;
  };
  Graph graph;
  Operand const sum = crowded_sum(graph, 3);
  auto native = std::make_optional<Native>(std::move(graph), sum);
  EXPECT_THAT(anonymousCode(), testing::ElementsAre(testing::HasSubstr(" r-xp ")));
  native.reset();
  EXPECT_THAT(anonymousCode(), testing::IsEmpty());
}

}  // namespace
}  // namespace exec::core
