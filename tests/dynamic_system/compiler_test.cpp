/*
 * Tests the life of a compiled system and of the compiler that makes it: default settings,
 * reference counting, cleanup after failures, profiling and use from several threads. Ownership is
 * observed through one shared value that the resolver captures, so its reference count tells
 * whether a compile result, a resolver or a function still holds on to it. ResolvingFactory makes
 * two compiles meet at a barrier, which brings out any resolver they might share.
 */
#include <algorithm>
#include <barrier>
#include <future>

#include "exec/module_compiler.hpp"
#include "fixture.hpp"
#include "method/statistics.hpp"
#include "support/profiled_labels.hpp"

namespace test {
namespace {

using corvanta::compiler::core::SystemBundleStatistics;
using lang::core::ExternalFunctionInstance;

/// Knows every function as the one that gives `*value`, and so holds on to `value`.
lang::core::ExternalFunctionResolver resolver_of(std::shared_ptr<double const> value) {
  // Both lambdas capture the pointer by value, so the resolver and each function it has given out
  // own the value separately.
  return [value](auto const&, auto const&) {
    return ExternalFunctionInstance(
        {}, [value](void* result, void const*) { *static_cast<double*>(result) = *value; });
  };
}

/// One state, and the external function "f" of it as the output.
System external_output() {
  SystemBuilder model;
  auto const x = model.variable("x");
  model.equation(dot(x) + x);
  model.output("y", ExternalCall("f", {x}));
  return model.system();
}

TEST(DynamicSystemCompiler, StartsWithTheDocumentedSettings) {
  DynamicSystemCompiler const compiler;
  EXPECT_EQ(compiler.residualTolerance(), -1);
  EXPECT_FALSE(compiler.multipleThread() || compiler.variableNormalization() || compiler.generateZTCode());
  auto const [first, second, third] = compiler.scalableBuildConfig();
  EXPECT_EQ(std::tuple(first, second, third), std::tuple(false, true, false));
  // No resolver is set here, so the external function cannot be found and the message must name
  // it.
  EXPECT_THAT(error_text<qbf::MessageException>([&] { compiler(external_output()); }), HasSubstr("'f'"));
}

TEST(DynamicSystemCompiler, BlockLivesUntilItsLastRelease) {
  static_assert(!std::is_copy_constructible_v<DynamicSystemHandle> &&
                sizeof(DynamicSystemHandle) == sizeof(void*));
  auto value = std::make_shared<double const>(7);
  // The test keeps only a weak pointer. Once the value has moved into the resolver, whatever keeps
  // it alive belongs to the compiler or to a compiled system.
  std::weak_ptr const watch = value;
  DynamicSystemHandle handle;
  {
    // The compiler ends with this block, so the record must own everything it needs later.
    DynamicSystemCompiler compiler;
    compiler.resolver(resolver_of(std::move(value)));
    handle = compiler(external_output());
    // A second system from the same compiler is released at once, which must not affect the first.
    compiler(external_output()).reset();
  }
  TvDynamicSystem const* const record = handle.get();
  // Takes a second reference. Without it the reset below would drop the last one and leave the raw
  // pointer dangling.
  record->addRefFcn(record);
  handle.reset();

  Evaluator evaluator(*record);
  EXPECT_THAT(reals(evaluator, TV_DS_METHOD_Y), ElementsAre(7));
  EXPECT_STREQ(record->outputs[0].path, "y");
  // Gives back the reference from addRefFcn. It is the last one, so the resolver's value must go
  // with the block.
  record->releaseFcn(record);
  EXPECT_TRUE(watch.expired());
}

TEST(DynamicSystemCompiler, FailedCompileKeepsNothing) {
  auto const value = std::make_shared<double const>(7);
  auto const failure = [&](auto const& model) {
    // Local to the call, so its own copy of the resolver is gone before the reference count is
    // checked.
    DynamicSystemCompiler compiler;
    compiler.resolver(resolver_of(value));
    return error_text([&] { compiler(model); });
  };
  // All three start as the same valid system; the copies are made before any fault is added.
  System undefined = external_output(), uncompilable = undefined, parent = undefined;
  undefined.equations.push_back({ValuePath("missing")});
  uncompilable.zcs.push_back({Last(ValuePath("x"))});
  // Compiled alone, the parent fails because there is no subsystem 'Sub'. In the bundle 'Sub'
  // exists, and the fault is the argument for 'nothing', which it does not define.
  parent.subsystemInstances.insert({"a", {"Sub", {{"nothing", 1.0}}}});

  EXPECT_THAT(failure(undefined), HasSubstr("missing"));
  EXPECT_THAT(failure(uncompilable), HasSubstr("Last"));
  EXPECT_EQ(failure(parent), "Unable to find key in unordered_map.");
  // This one fails only after both systems have their code.
  EXPECT_THAT(failure(SystemBundle{parent, {{"Sub", external_output()}}}), HasSubstr("nothing"));
  // The local pointer must be the only owner left; a count above 1 would mean that a failed
  // compile leaked a resolver or function.
  EXPECT_EQ(value.use_count(), 1);
}

TEST(DynamicSystemCompiler, ProfilesItsStepsAndCountsEachSubsystemOnce) {
  ProfiledLabels const profiled;
  System top;
  for (char const* id : {"a", "b", "c"}) top.subsystemInstances.insert({id, {"Decay"}});
  // The totals run on across compiles, so the test compares with the count taken before its own.
  std::size_t const systemsBefore = SystemBundleStatistics::totals().systems;
  DynamicSystemCompiler()(SystemBundle{top, {{"Decay", decay()}}});

  auto labels = profiled();
  std::erase_if(labels, [](std::string const& label) { return label.find("populate") == std::string::npos; });
  // Two method compilers run, one for the top system and one for 'Decay', although 'Decay' has
  // three instances.
  EXPECT_THAT(labels,
              ElementsAre("DynamicSystemCompiler.populateMethods", "populateMethods.SystemMethodCompiler",
                          "populateMethods.SystemMethodCompiler", "DynamicSystemCompiler.populateFields"));
  EXPECT_EQ(SystemBundleStatistics::totals().systems, systemsBefore + 2);
}

/// A back end that keeps its resolver. It waits until another compile has announced one too, and then notes
/// what its own makes of "f".
class ResolvingFactory : public exec::core::NativeModuleCompilerFactory {
 public:
  // Held as a pointer, so that clones wait at the same barrier.
  explicit ResolvingFactory(std::barrier<>& announced) : announced_(&announced) {}

  void resolver(lang::core::ExternalFunctionResolver const& resolver) const override { resolver_ = resolver; }
  std::unique_ptr<ModuleCompilerFactory> clone() const override {
    return std::make_unique<ResolvingFactory>(*this);
  }
  std::unique_ptr<exec::core::ModuleCompiler> makeModuleCompiler(std::size_t numThreads) const override {
    // Nobody passes until both compiles have set their resolvers. A resolver shared between them
    // would by now hold the later one, and one thread would read the wrong value.
    announced_->arrive_and_wait();
    resolver_("f", {}).function()(&resolved, nullptr);
    return NativeModuleCompilerFactory::makeModuleCompiler(numThreads);
  }

  // One per thread, so each compile reads back what its own call wrote, without a lock.
  static inline thread_local double resolved = 0;

 private:
  std::barrier<>* announced_;
  mutable lang::core::ExternalFunctionResolver resolver_;
};

TEST(DynamicSystemCompiler, CopiesOnTwoThreadsKeepTheirResolversApart) {
  std::barrier announced(2);
  DynamicSystemCompiler original;
  original.moduleCompilerFactory(ResolvingFactory(announced));
  auto const compile = [&](double value) {
    // The factory comes from the original, while the resolver is set on the copy alone.
    DynamicSystemCompiler copy = original;
    copy.resolver(resolver_of(std::make_shared<double const>(value)));
    auto const system = copy(external_output());
    Evaluator evaluator(*system);
    return std::pair(ResolvingFactory::resolved, reals(evaluator, TV_DS_METHOD_Y).at(0));
  };
  // The launch policy forces a thread of its own. A deferred call would start only at get(), and
  // the compile below would wait at the barrier forever.
  auto other = std::async(std::launch::async, compile, 2);
  EXPECT_EQ(compile(1), std::pair(1.0, 1.0));
  EXPECT_EQ(other.get(), std::pair(2.0, 2.0));
}

}  // namespace
}  // namespace test
