/*
 * Compiles small models and examines the resulting record as its users meet it: through its tables
 * and counts, its methods, a client in C and its allocator functions. The tests of methods run
 * them through an Evaluator, whose states are 0 until a test sets them. Two tests settle how a
 * failure leaves a method: failed assertions are gathered as causes of one exception, while an
 * exception from an external function comes out by itself. The allocator tests also call
 * create_output_for_type directly and release what they get from the default heap.
 */
#include <algorithm>
#include <cstddef>
#include <span>

#include "c_client.h"
#include "dynamic_system/entry_points.hpp"
#include "fixture.hpp"
#include "support/all_methods_model.hpp"
#include "support/record_caller.hpp"

namespace test {
namespace {

using lang::core::type::Id;
using testing::Each;

TEST(Record, GivesEveryMethodWithOneThreadOrMany) {
  DynamicSystemCompiler compiler;
  // The tolerance is set once and expected in both rounds, so it must outlast a compilation and
  // the change of `multipleThread`.
  compiler.residualTolerance(1e-7);
  for (bool const multipleThread : {false, true}) {
    compiler.multipleThread(multipleThread);
    auto const system = compiler(all_methods_model());
    expect_all_methods(record_caller(*system), {.residualTolerance = 1e-7});
  }
}

TEST(Record, SizesEveryMethodOfAModelWithEveryKindOfValueByItsCounts) {
  auto const system = DynamicSystemCompiler()(all_methods_model());
  Evaluator evaluator(*system);
  // Of its four real discrete elements, "hidden" leaves its range out.
  expect_sizes_follow_counts(evaluator, 1);
}

TEST(Record, ServesAProgramWrittenInC) {
  SystemBuilder model;
  auto const a = model.variable("a");
  auto const b = model.variable("b", zeros(matrix_type(2)));
  model.equation(dot(a) - a * a);
  model.equation(dot(b) - a * b);
  auto const system = DynamicSystemCompiler()(model.system());

  // The states follow the order of the variables: a = 3 and b = (5, 7). So the value for a is 3 *
  // 3 = 9, and element 1 of b, counted from 0, gives 3 * 7 = 21.
  double const states[]{3, 5, 7};
  EXPECT_EQ(c_client_f_of(system.get(), states, "a", 0), 9);
  EXPECT_EQ(c_client_f_of(system.get(), states, "b", 1), 21);
}

TEST(Record, PointsEachFieldAtItsOwnTable) {
  SystemBuilder model;
  // Each item has an object and a file of its own name.
  auto const origin = [&](char const* name) { return model.origin(name, name, 1); };
  auto const x = model.variable("state"), p = model.parameter("real");
  model.parameter("index", Id::uint32);
  // The type of the values picks the table: 0.0 makes "held" a real discrete value, and the
  // integer constants make "count" a non-real one.
  model.value("held", DiscreteExplicit{0.0, x});
  model.value("count", DiscreteExplicit{Constant(0), Constant(1)});
  model.output("output", model.input("input") * x);
  model.equation(at(origin("equation"), dot(x) + x));
  model.constraint(at(origin("constraint"), x - 1));
  model.initialEquation(at(origin("start"), x - 2));
  model.zeroCrossing({.expression = x, .origins = {origin("crossing")}});
  // The three assertions land in three tables: one that reads a state is dynamic, one that reads
  // parameters alone is a parameter assertion, and the flag makes the last an initial one although
  // it reads a state too.
  model.assertion({at(origin("dynamic"), x > 0)});
  model.assertion({at(origin("parameter"), p > 0)});
  model.assertion({.pred = at(origin("initial"), x > 1), .flags = {MFFlagStrings::initialFlag()}});
  auto const system = DynamicSystemCompiler()(model.system());

  TvDynamicSystem const& s = *system;
  using Texts = std::vector<std::string>;
  // Each arrow reads the first record of its table, so a pointer to the wrong table shows up as a
  // wrong name.
  EXPECT_THAT(
      (Texts{s.inputs->path, s.outputs->path, s.observables->path, s.variableElements->path,
             s.realDiscreteElements->path, s.nonRealDiscreteElements->path,
             s.parameterElements[TV_PARAMETER_INDEX]->path, s.parameterElements[TV_PARAMETER_REAL]->path}),
      ElementsAre("input", "output", "output", "state", "held", "count", "index", "real"));
  Texts const items{"equation", "constraint", "start", "crossing", "dynamic", "parameter", "initial"};
  // Object and file of an item have the same name, so `items` serves for the element tables here
  // and for the origin tables below.
  EXPECT_EQ((Texts{s.equationElements->object, s.cerElements->object, s.icrElements->object,
                   s.zeroCrossingElements->object, s.dynamicAsserts->object, s.parameterAsserts->object,
                   s.initialAsserts->object}),
            items);
  EXPECT_EQ(
      (Texts{s.equationOrigins->file, s.cerOrigins->file, s.icrOrigins->file, s.zeroCrossingOrigins->file,
             s.dynamicAssertOrigins->file, s.parameterAssertOrigins->file, s.initialAssertOrigins->file}),
      items);
  // Both flags are clear for this model, while the empty system in the next test has both set.
  EXPECT_FALSE(s.outputAnalysisFlag1 || s.outputAnalysisFlag2);
}

TEST(Record, EmptySystemHasNoTablesAndEveryMethod) {
  auto const system = DynamicSystemCompiler()(System());
  EXPECT_FALSE(system->inputs || system->variableElements || system->equationOrigins ||
               system->largeConstantData || system->parameterElements[TV_PARAMETER_REAL]);
  EXPECT_TRUE(system->outputAnalysisFlag1 && system->outputAnalysisFlag2);
  // Reading raw bytes covers everything between the two named fields, padding included, so a field
  // added there is checked without being listed.
  auto const* const bytes = reinterpret_cast<unsigned char const*>(system.get());
  EXPECT_THAT(std::span(bytes + offsetof(TvDynamicSystem, isScalableBuild) + 1,
                        bytes + offsetof(TvDynamicSystem, releaseFcn)),
              Each(0));
  EXPECT_THAT(system->reserved, Each(0));
  Evaluator evaluator(*system);
  // Even with nothing in the model each method must exist and return, since the check demands that
  // all have been called.
  expect_sizes_follow_counts(evaluator);
}

TEST(EntryPoint, ThrowsAllErrorsOfOneCallAsOne) {
  for (bool const hasLargeConstant : {false, true}) {
    SystemBuilder model;
    auto const x = model.variable("x");
    // Element 1, counted from 0, of the table 1, 2, 3, ... is 2, so both rounds compute the same
    // outputs, once with a large constant in the record and once without.
    auto const scale = hasLargeConstant ? element(model.constant("table", large_constant(1)), 1) : 2.0;
    for (char const* name : {"first", "second", "third"})
      model.output(name, scale * Assertion(x, x > 0, name));
    auto const system = DynamicSystemCompiler()(model.system());
    // Makes sure that the two rounds really differ in the record.
    ASSERT_EQ(system->numLargeConstantData, hasLargeConstant ? 1 : 0);

    Evaluator evaluator(*system);
    try {
      // The evaluator was not started, so x is 0 and x > 0 fails for all three outputs in this one
      // call.
      evaluator.call(TV_DS_METHOD_Y);
      ADD_FAILURE() << "Nothing was thrown.";
    } catch (qbf::MessageException const& error) {
      EXPECT_EQ(error.id(), "quelbin:corvanta:compiler:core:ds:ZENTAKFunctionError");
      // This must stop the test when it fails, because the lines below index the three causes.
      ASSERT_EQ(error.numCauses(), 3);
      EXPECT_THAT(error.cause(0).what(), HasSubstr("first"));
      EXPECT_THAT(error.cause(1).what(), HasSubstr("second"));
      EXPECT_THAT(error.cause(2).what(), HasSubstr("third"));
    }
    // The same evaluator is usable after the failed call: with x = 4 each output is 2 * 4 = 8.
    evaluator.states()[0] = 4;
    EXPECT_THAT(reals(evaluator, TV_DS_METHOD_Y), ElementsAre(8, 8, 8));
  }
}

// Resolves every name and argument list to a function that throws when it is called, so
// compilation succeeds and the error arises only while a method runs.
lang::core::ExternalFunctionInstance resolve_to_throwing_function(qbf::BasicZtIdPath<1> const&,
                                                                  lang::core::Types const&) {
  return {{}, [](void*, void const*) { throw std::domain_error("off the map"); }};
}

TEST(EntryPoint, LetsTheExceptionOfAnExternalFunctionPassAlone) {
  DynamicSystemCompiler compiler;
  compiler.resolver(resolve_to_throwing_function);
  SystemBuilder model;
  auto const x = model.variable("x");
  model.output("checked", Assertion(x, x < 1, "x is small"));
  model.output("y", ExternalCall("f", {x}));
  auto const system = compiler(model.system());
  Evaluator evaluator(*system);
  evaluator.states()[0] = 2;  // The assertion fails as well, but only the exception leaves the call.
  EXPECT_EQ(error_text<std::domain_error>([&] { evaluator.call(TV_DS_METHOD_Y); }), "off the map");
}

TEST(Allocator, UsesTheEnginesAllocatorAndKnowsNoContainerForSomeTypes) {
  // An allocator that has no memory to give. Each allocator function of the record must ask the
  // one it is handed and return its null; falling back on another heap would give a pointer.
  QbAllocator exhausted{[](QbAllocator*, std::size_t) -> void* { return nullptr; }, nullptr};
  auto const system = DynamicSystemCompiler()(decay());
  for (TvAllocatorFcn const allocate : system->allocators)
    EXPECT_EQ(allocate(system.get(), &exhausted), nullptr);

  using corvanta::compiler::core::create_output_for_type;
  // Here the heap does have memory, so null means that no container exists for a real scalar or a
  // uint32 matrix.
  EXPECT_EQ(create_output_for_type(qb_default_allocator(), Id::real), nullptr);
  EXPECT_EQ(create_output_for_type(qb_default_allocator(), matrix_type(3, 1, Id::uint32)), nullptr);
}

/// The number of elements of the vector that an allocator makes for `type`.
template <class Vector>
std::size_t vector_length(lang::core::Type const& type) {
  QbAllocator* const heap = qb_default_allocator();
  // The cast is unchecked, so `Vector` must be the container that belongs to the element type of
  // `type`.
  auto* const vector = static_cast<Vector*>(corvanta::compiler::core::create_output_for_type(heap, type));
  // SIZE_MAX keeps a missing container apart from a vector of length 0, which is a valid result.
  if (!vector) return SIZE_MAX;
  // The count is read before the vector is released.
  std::size_t const count = vector->count;
  heap->deallocate(heap, vector);
  return count;
}

/// The tuple (columns, rows, jc, ir) of a pattern whose jc and ir have the given lengths.
lang::core::Type pattern_type(std::size_t jcLength, lang::core::Type const& ir) {
  return lang::core::TupleType({Id::real, Id::real, matrix_type(jcLength, 1, Id::int32), ir});
}

TEST(Allocator, SizesTheContainerByTheReturnType) {
  EXPECT_EQ(vector_length<QbRealVector>(matrix_type(5)), 5);
  EXPECT_EQ(vector_length<QbRealVector>(matrix_type(0)), 0);
  // A vector has no shape: a 2 by 2 type gives room for all 4 elements.
  EXPECT_EQ(vector_length<QbIntVector>(matrix_type(2, 2, Id::int32)), 4);
  EXPECT_EQ(vector_length<QbBoolVector>(matrix_type(3, 1, Id::boolean)), 3);

  using corvanta::compiler::core::create_output_for_type;
  QbAllocator* const heap = qb_default_allocator();
  // jc is one longer than the number of columns, so lengths 4 and 1 must come back as 3 and 0
  // columns.
  for (std::size_t const columns : {3, 0}) {
    auto* const pattern = static_cast<QbSparsityPattern*>(
        create_output_for_type(heap, pattern_type(columns + 1, matrix_type(7, 1, Id::int32))));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->numColumns, columns);
    // The lengths in the type say nothing about the rows, so the count starts at 0.
    EXPECT_EQ(pattern->numRows, 0);
    // Writing all of jc and ir touches the full room that the type asks for.
    std::fill_n(pattern->jc, columns + 1, 0);
    std::fill_n(pattern->ir, 7, 0);  // The room for every entry.
    qb_destroy_sparsity_pattern(pattern, heap);
  }
  // A jc of length 4 is valid, so the error comes from ir alone, which is a scalar type where an
  // array type is needed.
  EXPECT_EQ(error_text<qbf::BadGet>([&] { create_output_for_type(heap, pattern_type(4, Id::int32)); }),
            "lang::core::ArrayType");
}

}  // namespace
}  // namespace test
