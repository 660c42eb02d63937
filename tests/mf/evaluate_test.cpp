/*
 * Checks constant evaluation and literal folding against results worked out by hand. A table pairs
 * expressions with expected constants and compares both the value and the type derived without
 * evaluating. A second test evaluates against a model's values and looks at error texts and at
 * branches that must stay unevaluated. The last one simplifies without a model, where anything
 * failing or unknown has to survive.
 */
#include "mf/evaluate.hpp"

#include <gmock/gmock.h>

#include "mf/simplify.hpp"
#include "mf/system_builder.hpp"
#include "mf/typing.hpp"
#include "support/errors.hpp"

namespace mf::core {
namespace {

using lang::core::Array;
using lang::core::Extremum;
using lang::core::make_matrix;
using lang::core::Reduction;
using test::error_text;
using testing::HasSubstr;
using Ground = lang::core::type::Id;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Elements are in column-major order. The uint32 type matters because the table also compares
// types, and ranges and extremum positions come out as uint32.
Constant positions(std::size_t rows, std::size_t columns, std::vector<double> const& elements) {
  return make_constant(lang::core::matrix_type(rows, columns, Ground::uint32), elements);
}

TEST(Evaluation, EveryKindHasTheValueAndTypeWorkedOutByHand) {
  Expression const A = make_matrix(2, 3, {1, 6, 3, 4, 5, 2});
  // A zero-based subscript (r, c, p) holds r + 2c + 6p, so an element's value is also its linear
  // offset. Subscript (1, 0, 1) gives 7, and in (0, 4) the last subscript runs on over the
  // remaining dimensions, giving 8.
  Expression const cube = Reshape(Colon(0, 12), {2, 3, 2});
  // The product over no rows is 1, and concatenation skips this operand although its single column
  // does not match the three columns of A.
  Expression const none = make_matrix(0, 1, {});
  Function const square({"a"}, Expression(ValuePath("a")) * ValuePath("a"), "@(a) a .* a {}");
  // A has the rows 1 3 5 and 6 4 2. Index expressions count from zero, while Extrema and Extract
  // count from one: the row minima sit at 1 and 3. A maximum passes over NaN and takes the first
  // of equal values. Conversion to int32 rounds -2.5 to -3, saturates 1e10 and maps NaN to 0. The
  // lookup extrapolates its last segment: 1 + 2 * 3 = 7.
  for (auto const& [e, expected] : std::vector<std::pair<Expression, Constant>>{
           {Colon(1, 3, 8), positions(3, 1, {1, 4, 7})},
           {Colon(2, 0), positions(0, 1, {})},
           {Eye{{2, 3}}, make_matrix(2, 3, {1, 0, 0, 1, 0, 0})},
           {UniformArray{7, {2, 1}}, Array<int>({7, 7})},
           {Accum(A, 1, Reduction::sum), make_matrix(1, 3, {7, 7, 7})},
           {Accum(A, 2, Reduction::product), make_matrix(2, 1, {15, 48})},
           {Accum(A > 2.0, 1, Reduction::all),
            make_constant(lang::core::matrix_type(1, 3, Ground::boolean), {{0, 1, 0}})},
           {Accum(cube, 3, Reduction::max), positions(2, 3, {6, 7, 8, 9, 10, 11})},
           {Accum(none, 1, Reduction::product), make_matrix(1, 1, {1})},
           {Extrema(A, 2, Extremum::min), positions(2, 1, {1, 3})},
           {Extrema(make_matrix(4, 1, {nan, 1, 5, 5}), 1, Extremum::max), positions(1, 1, {3})},
           {select(ToArray(Constant(false)), 1.0, 2.0), 2.0},
           {ArrayConditional(A > 3.0, A, -A), make_matrix(2, 3, {-1, 6, -3, 4, 5, -2})},
           {BlockIndex(A, positions(1, 2, {4, 1})), make_matrix(1, 2, {5, 6})},
           {ArrayIndex(A, {positions(1, 2, {4, 1})}), make_matrix(2, 1, {5, 6})},
           {ArrayIndex(A, {positions(2, 1, {1, 0}), Colon(1, 3)}), make_matrix(2, 2, {4, 3, 2, 5})},
           {ScalarIndex(cube, {Constant(1), Constant(0), Constant(1)}), 7UL},
           {ScalarIndex(cube, {Constant(0), Constant(4)}), 8UL},
           {Extract(Join({1.0, Constant(true)}), 2), true},
           {Concatenate({A, none, make_matrix(1, 3, {7, 8, 9})}, 0),
            make_matrix(3, 3, {1, 6, 7, 3, 4, 8, 5, 2, 9})},
           {Concatenate({1.0, 2.0}, 1), make_matrix(1, 2, {1, 2})},
           {Repmat(make_matrix(1, 2, {1, 2}), {2, 2}), make_matrix(2, 4, {1, 1, 2, 2, 1, 1, 2, 2})},
           {Conversion(make_matrix(4, 1, {-2.5, 1e10, nan, 0.4}), Ground::int32),
            Array<int>({-3, INT32_MAX, 0, 0})},
           {Call(square, {Call(square, {3.0})}), 81.0},
           {Call(Function::lookup1d(), {make_matrix(2, 1, {0, 2}), make_matrix(2, 1, {1, 5}), 3.0}), 7.0}}) {
    EXPECT_EQ(ExpressionEvaluator()(e), expected) << e;
    EXPECT_EQ(ExpressionType()(e), value_type(expected)) << e;
  }
}

TEST(Evaluation, FailuresGiveTheirOriginUnlessTheirBranchIsNotTaken) {
  SystemBuilder model;
  Expression const two = model.constant("two", 2);
  Origin const origin = model.origin("top.table", "table.zt", 5);
  // The index 2 is the first one past a two-element matrix, since valid indices are 0 and 1.
  Expression const badIndex = at(origin, ScalarIndex(make_matrix(2, 1, {1, 2}), two));
  Expression const failure = Assertion(1.0, Constant(false), "too hot");
  Expression const x = model.variable("x");
  auto const evaluate =
      constant_evaluator(model.system().values, model.system().notes, defaultWarningHandleFcn(), {});

  EXPECT_THAT(error_text([&] { evaluate(badIndex); }),
              HasSubstr("is out of range: it must be below 2.\n  In 'top.table', at table.zt:5."));
  EXPECT_EQ(error_text([&] { evaluate(failure); }), "Assertion failed: too hot");
  EXPECT_EQ(error_text([&] { evaluate(x + 1.0); }), "'x' has no constant value.");
  // The untaken branch would throw if it were evaluated, so the result 3 shows that select skips
  // it.
  EXPECT_EQ(evaluate(select(eq(two, two), 3.0, badIndex + failure)), Constant(3.0));
  // The 1x1 condition is false, so the failing operand is skipped here too, and the result keeps
  // the condition's array shape.
  EXPECT_EQ(evaluate(ArrayConditional(ToArray(two < two), failure, 3.0)), make_matrix(1, 1, {3}));
}

TEST(Simplification, FoldsLiteralsAndLeavesWhatFailsOrIsUnknown) {
  Expression const x = ValuePath("x");
  Expression const badIndex = element(1.0, 1);
  SimplifyExpression const simplify;
  // Element 3 of the scaled identity, counted from zero down the columns, is its lower right 3.0.
  // The true condition also discards the failing branch.
  EXPECT_EQ(simplify(select(Expression(1.0) < 2.0, x * element(Eye{{2, 2}} * 3.0, 3), badIndex)), x * 3.0);
  // 0.0 * x must stay, because it is NaN when x is infinite or NaN.
  for (Expression const& e : {0.0 * x, badIndex, Expression(Assertion(1.0, Constant(false), "kept"))}) {
    // Comparing addresses demands the same node back, not just an equal copy.
    EXPECT_EQ(simplify(e).address(), e.address()) << e;
  }
}

}  // namespace
}  // namespace mf::core
