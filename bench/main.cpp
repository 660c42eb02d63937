// Measures compiled methods against hand-written loops, and the cost of compiling, as ratios within one run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "exec/emitter.hpp"
#include "exec/module_compiler.hpp"
#include "measure.hpp"
#include "method/types.hpp"
#include "models.hpp"
#include "solver/evaluator.hpp"

namespace bench {
namespace {

using corvanta::compiler::core::DynamicSystemCompiler;
using corvanta::compiler::core::DynamicSystemHandle;

constexpr std::size_t small = 1'000;
constexpr std::size_t medium = 10'000;
constexpr std::size_t large = 100'000;
constexpr std::size_t instances = 100;
/// A bundle of many small instances, the size of each, and the count of a large bundle.
constexpr std::size_t cells = 2'000;
constexpr std::size_t manyCells = 20'000;
constexpr std::size_t cellSize = 5;

std::vector<double> wave(std::size_t count, double middle, double amplitude) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = middle + amplitude * std::sin(static_cast<double>(i));
  return values;
}

/// A compiled model at a point where none of its terms vanishes.
class Subject {
 public:
  template <class Model>
  explicit Subject(Model const& model) : system_(DynamicSystemCompiler()(model)), evaluator_(*system_) {
    evaluator_.start({.real = wave(evaluator_.reals(TV_DS_INPUT_REAL_PARAMETERS).size(), 100, 50)});
    std::ranges::copy(wave(evaluator_.states().size(), 0.3, 0.2), evaluator_.states().begin());
    std::ranges::fill(evaluator_.inputs(), input);
  }

  /// A call of the entry point, and nothing else.
  Action method(TvDsMethodId id) {
    void* const output = evaluator_.call(id).container();
    return [this, id, output] { system_->methods[id](system_.get(), &evaluator_.input(), output); };
  }

  /// A call of the twin of a method. Throws unless the two give the same numbers.
  Action twin(TvDsMethodId id, Twin twin) {
    Arguments const arguments{evaluator_.states().size(), evaluator_.states().data(),
                              evaluator_.reals(TV_DS_INPUT_REAL_PARAMETERS).data(), input};
    std::vector<double> expected(3 * arguments.n, NAN);
    twin(arguments, expected.data());
    std::erase_if(expected, [](double x) { return std::isnan(x); });
    auto const isClose = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * (1e-2 + std::fabs(b)); };
    if (!std::ranges::equal(evaluator_.call(id).reals(), expected, isClose)) {
      throw std::runtime_error("method " + std::to_string(id) + " differs from its twin");
    }
    return [=]() mutable { twin(arguments, expected.data()); };
  }

  std::vector<double> reals(TvDsMethodId id) {
    auto const values = evaluator_.call(id).reals();
    return {values.begin(), values.end()};
  }

 private:
  static constexpr double input = 0.7;
  DynamicSystemHandle system_;
  example::Evaluator evaluator_;
};

template <class Model>
Action compile(Model model, bool multipleThread = false) {
  DynamicSystemCompiler compiler;
  compiler.multipleThread(multipleThread);
  return [compiler, model] { compiler(model); };
}

/// Prints two times, and returns the first over the second.
double ratio(char const* what, double first, double second) {
  std::printf("%-44s %10.4g s over %10.4g s\n", what, first, second);
  std::fflush(stdout);
  return first / second;
}

double ratio(char const* what, Action const& a, Action const& b, int rounds, int callsPerRound = 1) {
  std::vector<double> const times = best_times({a, b}, rounds, callsPerRound);
  return ratio(what, times[0], times[1]);
}

double method_ratio(char const* what, mf::core::System const& model, TvDsMethodId id, Twin twin) {
  Subject subject(model);
  return ratio(what, subject.method(id), subject.twin(id, twin), 200, 100);
}

/// A method of a bundle of small instances over the same method of the bundle written out as one system.
/// Throws unless the two give the same numbers.
double bundle_ratio(char const* what, TvDsMethodId id, std::size_t count = cells) {
  Subject bundle(chain_bundle(count, cellSize));
  Subject flat(flat_chain_bundle(count, cellSize));
  if (bundle.reals(id) != flat.reals(id))
    throw std::runtime_error("method " + std::to_string(id) + " of the bundle differs from its flat twin");
  return ratio(what, bundle.method(id), flat.method(id), 200, 20);
}

/// Compiles natively, and keeps the size of the machine code of one method of each system, in the order of
/// the compiles: a bundle compiles its subsystems before their parents, so the top comes last.
class CodeSizes : public exec::core::ModuleCompilerFactory {
 public:
  explicit CodeSizes(TvDsMethodId method) : method_(corvanta::compiler::core::method_name(method).str()) {}

  std::unique_ptr<exec::core::ModuleCompiler> makeModuleCompiler(std::size_t numThreads) const override {
    return std::make_unique<Compiler>(native_.makeModuleCompiler(numThreads), method_, *sizes_);
  }
  void resolver(lang::core::ExternalFunctionResolver const& resolver) const override {
    native_.resolver(resolver);
  }
  std::unique_ptr<exec::core::ModuleCompilerFactory> clone() const override {
    return std::make_unique<CodeSizes>(*this);
  }

  std::size_t last() const { return sizes_->back(); }

 private:
  class Compiler : public exec::core::ModuleCompiler {
   public:
    Compiler(std::unique_ptr<exec::core::ModuleCompiler> native, std::string method,
             std::vector<std::size_t>& sizes)
        : native_(std::move(native)), method_(std::move(method)), sizes_(sizes) {}

    void add(std::size_t index, exec::core::ExecId const& name, exec::core::Module const& module) override {
      for (auto const& [id, entry] : module.scope().entries()) {
        if (id.str() != method_) continue;
        exec::core::Program const& program = boost::get<exec::core::Function>(entry.function()).program();
        std::lock_guard const lock(mutex_);
        sizes_.push_back(exec::core::emit(program).bytes.size());
      }
      native_->add(index, name, module);
    }
    std::unique_ptr<exec::core::CompiledModules> finish() override { return native_->finish(); }

   private:
    std::unique_ptr<exec::core::ModuleCompiler> native_;
    std::string method_;
    std::vector<std::size_t>& sizes_;
    std::mutex mutex_;
  };

  exec::core::NativeModuleCompilerFactory native_;
  std::string method_;
  std::shared_ptr<std::vector<std::size_t>> sizes_ = std::make_shared<std::vector<std::size_t>>();
};

/// The bytes of the machine code of the top's F, in a parent with one state of its own and many instances.
double bundle_code_growth() {
  auto const bytes = [](std::size_t count) {
    CodeSizes sizes(TV_DS_METHOD_F);
    DynamicSystemCompiler compiler;
    compiler.moduleCompilerFactory(sizes);
    compiler(coupled_chain_bundle(count, cellSize));
    return static_cast<double>(sizes.last());
  };
  double const large = bytes(manyCells);
  double const usual = bytes(cells);
  std::printf("%-44s %10.0f B over %10.0f B\n", "coupled bundle: code of the top's F", large, usual);
  return large / usual;
}

double compile_cost() {
  Subject subject(ladder(medium));
  double const call = best_times({subject.twin(TV_DS_METHOD_F, ladder_f)}, 200, 10).front();
  return ratio("ladder: compile over F's twin", best_times({compile(ladder(medium))}, 5).front(), call);
}

struct Scaling {
  double growth;
  double kilobytesPerState;
};

/// The compiles of the two sizes take turns, three medium ones after each large one, and each size keeps its
/// cheapest. The short medium compile runs faster or slower from one second to the next, with what else on
/// the machine (or on the host of a virtual one) uses the cache and the memory that they share; timed in a
/// spell of their own, the medium compiles would set the ratio by the state of the machine in that spell.
Scaling scaling(char const* what, mf::core::System (*model)(std::size_t)) {
  constexpr int largeRounds = 3, mediumPerLarge = 3;
  auto const cost = [&](std::size_t n) { return cold_cost([&] { return compile(model(n)); }); };
  std::vector<Cost> ofLarge;
  double ofMedium = cost(medium).seconds;
  for (int round = 0; round < largeRounds; ++round) {
    ofLarge.push_back(cost(large));
    for (int i = 0; i < mediumPerLarge; ++i) ofMedium = std::min(ofMedium, cost(medium).seconds);
  }
  Cost const cheapest = std::ranges::min(ofLarge, {}, &Cost::seconds);
  return {ratio(what, cheapest.seconds, ofMedium), cheapest.peakKilobytes / large};
}

double allocations_per_call() {
  Subject flat(ladder(small));
  Subject bundle(ladder_bundle(instances, medium / instances));
  Subject lookups(lookup_chain(small));
  if (count_allocations([] { ladder(1); }) == 0) throw std::runtime_error("allocations go uncounted");
  std::size_t most = 0;
  for (Subject* const subject : {&flat, &bundle, &lookups}) {
    for (TvDsMethodId const id : {TV_DS_METHOD_F, TV_DS_METHOD_DXF})
      most = std::max(most, count_allocations(subject->method(id)));
  }
  return static_cast<double>(most);
}

void run() {
  Scaling const ofLadder = scaling("ladder: large compile over medium", ladder);
  Scaling const ofChain = scaling("chain: large compile over medium", chain);
  Subject(ladder(large)).twin(TV_DS_METHOD_DXF, ladder_dxf);
  Subject(chain(large)).twin(TV_DS_METHOD_F, chain_f);
  std::vector<std::pair<char const*, double>> const figures{
      {"ladder_f_ratio", method_ratio("ladder: F over its twin", ladder(small), TV_DS_METHOD_F, ladder_f)},
      {"chain_f_ratio", method_ratio("chain: F over its twin", chain(small), TV_DS_METHOD_F, chain_f)},
      {"lookup_f_ratio",
       method_ratio("lookup chain: F over its twin", lookup_chain(small), TV_DS_METHOD_F, lookup_chain_f)},
      {"ladder_dxf_ratio",
       method_ratio("ladder: DXF over its twin", ladder(small), TV_DS_METHOD_DXF, ladder_dxf)},
      {"bundle_f_ratio", bundle_ratio("bundle: F over that of its flat twin", TV_DS_METHOD_F)},
      {"bundle_dxf_ratio", bundle_ratio("bundle: DXF over that of its flat twin", TV_DS_METHOD_DXF)},
      {"bundle_f_ratio_large",
       bundle_ratio("large bundle: F over that of its flat twin", TV_DS_METHOD_F, manyCells)},
      {"bundle_dxf_ratio_large",
       bundle_ratio("large bundle: DXF over that of its flat twin", TV_DS_METHOD_DXF, manyCells)},
      {"bundle_code_growth", bundle_code_growth()},
      {"compile_cost", compile_cost()},
      {"compile_growth", std::max(ofLadder.growth, ofChain.growth)},
      {"peak_kb_per_state", ofLadder.kilobytesPerState},
      {"threaded_compile_ratio", ratio("ladder: threaded compile over plain", compile(ladder(medium), true),
                                       compile(ladder(medium)), 7)},
      {"bundle_compile_ratio",
       ratio("ladder: bundle's compile over flat", compile(ladder_bundle(instances, medium / instances)),
             compile(ladder(medium)), 5)},
      {"allocations_per_call", allocations_per_call()}};
  std::puts("");
  for (auto const& [name, value] : figures)
    std::printf("%s: %.*f\n", name, value == 0 || value >= 100 ? 0 : 2, value);
}

}  // namespace
}  // namespace bench

int main() try { bench::run(); } catch (std::exception const& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
