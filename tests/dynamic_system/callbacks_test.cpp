/*
 * Tests what a compiled system passes back through the function pointers of its record.
 * LogRecorder stands in for the logger builders and keeps one line per value or node, so the tests
 * can compare both content and order. The code generation test compiles a system, a bundle and a
 * derived system, calls generateCodeFcn on each, and reads from the results which callback ran and
 * with what.
 */
#include "dynamic_system/wrapper.hpp"
#include "fixture.hpp"

namespace test {
namespace {

using lang::core::ArraySize;
using unit_manager::UnitExpression;

/// Writes down what a builder of either kind is told.
struct LogRecorder : logging2::core::LoggerBuilder, logging::LoggerBuilder {
  void addValue(ValuePath const& path, ArraySize const& size, UnitExpression const& unit) override {
    lines.push_back(path.str() + ' ' + qbf::to_text(size) + ' ' + unit.str());
  }
  // Keeps just the first and last part of the path, which is the whole path for one of two parts
  // such as r.v.
  void addNode(logging::IdPath const& path, ArraySize const&, UnitExpression const&) override {
    lines.push_back(path.front().str() + '/' + path.back().str());
  }

  std::vector<std::string> lines;
};

TEST(Callbacks, LoggerLearnsOfEveryInstanceInTheOrderOfTheLoggedValues) {
  SystemBuilder part;
  part.observable("v", {.expression = make_matrix(2, 1, {2, 3}), .unit = "V"});
  SystemBuilder top;
  top.instance("a", {"Part"});
  top.instance("b", {"Part"});
  top.observable("i", {.expression = 1.0, .unit = "mA"});
  auto const system = DynamicSystemCompiler()(SystemBundle{top.system(), {{"Part", part.system()}}});

  LogRecorder recorder;
  // The cast picks one of the two LoggerBuilder bases of the recorder.
  logging::LoggerHandle handle(static_cast<logging2::core::LoggerBuilder&>(recorder));
  system->setupLoggerFcn(system.get(), &handle);
  // The top system's own observable comes first although it was declared after both instances.
  EXPECT_THAT(recorder.lines, ElementsAre("i 1x1 mA", "a.v 2x1 V", "b.v 2x1 V"));
  Evaluator evaluator(*system);
  // The values follow the announced layout: 1 for i, then 2 and 3 for a.v, and the same pair for
  // b.v.
  EXPECT_THAT(reals(evaluator, TV_DS_METHOD_LOG), ElementsAre(1, 2, 3, 2, 3));
}

TEST(Callbacks, LoggingFacadeSetsUpATreeLogger) {
  LogRecorder recorder;
  logging::setup_logger_builder(
      static_cast<logging::LoggerBuilder&>(recorder),
      corvanta::compiler::core::make_logger_setup(logging::LoggingFacade({{"r.v"}})));
  EXPECT_THAT(recorder.lines, ElementsAre("r/v"));
}

TEST(Callbacks, CodeGeneratorGetsWhatWasCompiled) {
  unit_manager::Context const units;
  auto const report = [&](std::size_t size, double tolerance, auto const& context, auto const& params,
                          auto& results) {
    // Compares addresses, so a copy of the unit context would fail.
    EXPECT_EQ(&context, &units);
    results.files[params.name] = qbf::to_text(size) + " at " + qbf::to_text(tolerance);
  };
  DynamicSystemCompiler compiler;
  compiler.unitContext(units);
  compiler.residualTolerance(0.25);
  compiler.codeGenerationFcn([&](System const& s, auto&... rest) { report(s.equations.size(), rest...); });
  compiler.systemBundleCodeGenerationFcn(
      [&](SystemBundle const& b, auto&... rest) { report(b.subsystems.size(), rest...); });
  auto const single = compiler(decay());
  auto const bundle = compiler(SystemBundle{decay()});
  DynamicSystemHandle const derived(single->derivedSystemFcn(single.get(), false));

  torvik_engine::CgResults results;
  // The derived record is called like the others but must add no entry. The single system reports
  // its one equation, the bundle its zero subsystems.
  for (auto const& [name, record] :
       {std::pair{"single", single.get()}, {"bundle", bundle.get()}, {"derived", derived.get()}}) {
    torvik_engine::CgParams const params{name};
    record->generateCodeFcn(record, &params, &results);
  }
  EXPECT_THAT(results.files,
              ElementsAre(testing::Pair("bundle", "0 at 0.25"), testing::Pair("single", "1 at 0.25")));
}

}  // namespace
}  // namespace test
