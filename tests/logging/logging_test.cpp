#include <boost/variant/get.hpp>

#include "logging/logging_setup.hpp"
#include "mf/system_builder.hpp"
#include "support/errors.hpp"

namespace {

using namespace corvanta::logging::core;
using lang::core::ArraySize;
using lang::core::ValuePath;
using testing::ElementsAre;
using unit_manager::UnitExpression;

/// Serves as a builder of either kind, and writes down what it is told.
struct Recorder : logging2::core::LoggerBuilder, logging::LoggerBuilder {
  void addValue(ValuePath const& path, ArraySize const& size, UnitExpression const& unit) override {
    lines.push_back(path.str() + " " + qbf::to_text(size) + " " + unit.str());
  }
  void addNode(logging::IdPath const& path, ArraySize const& size, UnitExpression const&) override {
    lines.push_back(path.front().str() + "/" + path.back().str() + " " + qbf::to_text(size));
  }

  void runAsList(logging::LoggerSetup const& setup) {
    run(static_cast<logging2::core::LoggerBuilder&>(*this), setup);
  }
  void runAsTree(logging::LoggerSetup const& setup) {
    run(static_cast<logging::LoggerBuilder&>(*this), setup);
  }
  static void run(logging::LoggerHandle handle, logging::LoggerSetup const& setup) {
    logging::setup_logger_builder(logging::get_logger_builder(&handle), setup);
  }

  std::vector<std::string> lines;
};

TEST(Logging, ListsObservablesAndThenThoseOfInstances) {
  mf::core::SystemBuilder model;
  auto const x = model.variable("x");
  model.observable("r.v", {.expression = x, .unit = "mV"});
  model.observable("pair", {.expression = mf::core::Join({x, x})});
  model.observable("both", {.expression = mf::core::column({x, x})});
  auto const parser = unit_manager::DefaultContext::get().context().createParser();
  auto setup = boost::get<SystemLoggingSetup>(
      create_logging_setup(model.system(), system_types(model.system(), {}), *parser,
                           [](auto const& o) { return o.expression; }, {}));

  SystemLoggingSetup const subsystem = setup;
  setup.append(lang::core::ContainerPath("a.b"), subsystem);
  EXPECT_THAT(subsystem.paths(), ElementsAre(ValuePath("r.v"), ValuePath("both")));

  auto const function =
      boost::get<logging2::core::LoggingSetupData>(create_logging_data(setup)).setupLoggerFcn();
  Recorder recorder;
  recorder.runAsList(function);
  EXPECT_THAT(recorder.lines, ElementsAre("r.v 1x1 mV", "both 2x1 1", "a.b.r.v 1x1 mV", "a.b.both 2x1 1"));
  EXPECT_THROW(recorder.runAsTree(function), qbf::MessageException);
  EXPECT_THROW(logging::get_logger_builder(nullptr), qbf::MessageException);
}

TEST(Logging, AFacadeGivesIdentifierPaths) {
  logging::LoggingFacade const facade({{"a.b.x", {2, 3}}, {"y"}});
  EXPECT_THAT(facade.paths(), ElementsAre(logging::IdPath{"a", "b", "x"}, logging::IdPath{"y"}));

  auto const function = boost::get<logging::LoggingFacade>(create_logging_data(facade)).setupLoggerFcn();
  Recorder recorder;
  recorder.runAsTree(function);
  EXPECT_THAT(recorder.lines, ElementsAre("a/x 2x3", "y/y 1x1"));
  EXPECT_THROW(recorder.runAsList(function), qbf::MessageException);
  EXPECT_THROW(logging::LoggingFacade(logging::LoggedValues{{"a b"}}), qbf::MessageException);
}

}  // namespace
