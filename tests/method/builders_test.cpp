/*
 * Checks the builders that turn lists of expressions into the value of a method and, for matrices,
 * its sparsity pattern. The fixture holds one small model, a differentiator for it and a point at
 * which results are evaluated, so that tests compare plain numbers. Dense builders flatten values
 * into one column, sparse ones store blocks by column, and derivative ones differentiate the rows
 * that a real method has handed on. The last test needs no model and checks the order in which
 * methods may be added to a sequence.
 */
#include "method/dense_builders.hpp"
#include "method/derivative_builders.hpp"
#include "mf/system_builder.hpp"
#include "support/errors.hpp"
#include "support/point.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::make_matrix;
using lang::core::matrix_type;
using lang::core::type::Id;
using testing::ElementsAre;
using testing::HasSubstr;
using RowInfo = SparseMatrixConstructor::RowInfo;

Var var(Expression const& e) { return *as_variable(e); }

template <class T>
CompostionResult<T> unchanged(T const& own, boost::any const&, DependencyValues const&,
                              SubsystemMethodInfos const&) {
  return {own};
}

/// The states x = 2 and v = (3, 5), and the intermediate w = x·x.
class Builders : public testing::Test {
 protected:
  // The factory must exist before the differentiator, which uses it. The point starts from the
  // values that the factory has extended, and only then are the states set in it.
  Builders() {
    Values values = model.system().values;
    auto factory = SecondaryVariableFactory::build(model.system(), "d");
    differentiate = system_differentiator(values, factory, {var(x), var(v)}, {}, true, false, {});
    point.values = factory.incorporateCopy(values);
    point.set(x, 2.0);
    point.set(v, make_matrix(2, 1, {3, 5}));
  }

  static auto giving(Expressions values) {
    return [values](boost::any const&, DependencyValues const&) { return values; };
  }
  MethodBuildResult numeric(Expressions const& values, Id type, TypeSet accepted = TypeSet::allTypes()) {
    return NumericMethodBuilder(giving(values), types, type, accepted, unchanged<Expressions>)({}, {}, {});
  }
  MethodBuildResult derivative(
      Expressions const& values, VarSizePairs const& columns,
      JacobianMethodBuilder::SelectorFcn const& selector = JacobianMethodBuilder::defaultSelector()) {
    // The derivative builder reads its rows from the dependencyValue of the real method, not from
    // `values`, so that method has to be built first.
    MethodBuildResult const real =
        RealMethodBuilder(giving(values), types, unchanged<Expressions>)({}, {}, {});
    RealMethodDerivativeBuilder const builder([&](boost::any const&) { return columns; }, types,
                                              differentiator, selector,
                                              unchanged<SparseMatrixConstructor::SparseMatrix>);
    return builder({}, {real.dependencyValue}, {});
  }
  SparseMatrixConstructor::SparseMatrix matrix(std::vector<RowInfo> const& rows) {
    return construct_matrix({rows.size(), states, [&](std::size_t i) { return rows[i]; }}, Id::real);
  }
  lang::core::Type typeOf(Expression const& e) { return differentiate.expressionType()(e); }

  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const v = model.variable("v", zeros(matrix_type(2)));
  Expression const w = model.intermediate("w", x* x);
  // Fixes the matrix columns used by the tests: x is column 0, and v takes columns 1 and 2.
  VarSizePairs const states{{var(x), 1}, {var(v), 2}};
  Differentiate differentiate;
  test::Point point;
  ExpressionTypeFcn const types = [this](boost::any const&) -> auto& {
    return differentiate.expressionType();
  };
  JacobianMethodBuilder::DifferentiatorFcn const differentiator = [this](boost::any const&) -> auto& {
    return differentiate.idDifferentiator();
  };
};

TEST_F(Builders, ADenseMethodIsOneColumnOfItsElementType) {
  // The column has 1 + 4 + 0 + 2 = 7 elements: the comparison counts as 1, the empty matrix adds
  // nothing, and the row transpose(v) is laid out like a column.
  MethodBuildResult const mixed =
      numeric({x > 1, make_matrix(2, 2, {1, 2, 3, 4}), zeros(matrix_type(0, 3)), transpose(v)}, Id::int32);
  EXPECT_EQ(typeOf(mixed.value), matrix_type(7, 1, Id::int32));
  EXPECT_THAT(point(mixed.value), ElementsAre(1, 1, 2, 3, 4, 3, 5));
  EXPECT_FALSE(mixed.pattern);

  EXPECT_EQ(typeOf(numeric({x}, Id::real).value), matrix_type(1));
  EXPECT_EQ(numeric({zeros(matrix_type(0, 3))}, Id::boolean).value, zeros(matrix_type(0, 1, Id::boolean)));
}

TEST_F(Builders, ADenseMethodRefusesOtherTypesWithTheirOrigin) {
  Origin const origin = model.origin("Switch", "switch.mdl", 4);
  auto const error = [&](Expression const& value) {
    return test::error_text<ModelError>([&] {
      with_notes(model.system().notes,
                 [&] { numeric({at(origin, value)}, Id::int32, TypeSet::cardinalTypes()); });
    });
  };
  EXPECT_THAT(error(x), testing::AllOf(HasSubstr("has the type double"), HasSubstr("Switch")));
  // A tuple is refused as a whole, although each of its parts is a boolean.
  EXPECT_THAT(error(Join({x > 1, x > 2})), HasSubstr("{boolean, boolean}"));
}

TEST_F(Builders, ARealMethodHandsOnItsOwnValuesAsArrays) {
  auto const appendCall = [](Expressions own, auto const&...) {
    own.push_back(ValuePath("call"));
    return CompostionResult<Expressions>{own, {{"call", {0.0, matrix_type(4)}}}};
  };
  MethodBuildResult const result = RealMethodBuilder(giving({x, v}), types, appendCall)({}, {}, {});
  EXPECT_EQ(result.value, column({x, v, ValuePath("call")}));
  EXPECT_TRUE(result.intermediates.contains("call"));
  // The call is part of the value but not of what is handed on, so a derivative method sees only
  // the rows of the system itself.
  EXPECT_EQ(boost::any_cast<SizedValues>(result.dependencyValue), (SizedValues{{ToArray(x), 1}, {v, 2}}));
}

TEST_F(Builders, AMatrixStoresEveryElementOfEveryBlockColumnByColumn) {
  // The blocks come in shapes other than their own, and one is under a variable that is no column.
  auto const result = matrix({{{{var(v), make_matrix(4, 1, {1, 0, 3, 4})}, {var(w), 9.0}}, 2},
                              {{}, 3},
                              {{{var(x), zeros(matrix_type(0))}}, 0},
                              {{{var(x), w}, {var(v), v * 10}}, 1},
                              {{{var(x), make_matrix(1, 2, {7, 8})}}, 2}});
  // The blocks take 2 + 3 + 0 + 1 + 2 = 8 rows, so the one with w and v * 10 is row 5 and the last
  // is rows 6 and 7. Column 0 thus holds 4, 7, 8 at rows 5, 6, 7. The 0 of the first block is
  // stored as well, and its entry for w is dropped because w is not among the columns.
  EXPECT_EQ(from(result.pattern), (SparseMatrixPOD{3, 8, {0, 3, 6, 9}, {5, 6, 7, 0, 1, 5, 0, 1, 5}}));
  EXPECT_THAT(point(result.value), ElementsAre(4, 7, 8, 1, 0, 30, 3, 4, 50));
  for (auto const& [piece, count] : result.pieces)
    EXPECT_EQ(typeOf(piece).size(), (lang::core::ArraySize{count, 1}));

  auto const empty = matrix({{{}, 2}});
  EXPECT_EQ(empty.value, zeros(matrix_type(0)));
  EXPECT_EQ(from(empty.pattern), (SparseMatrixPOD{3, 2, {0, 0, 0, 0}, {}}));
}

TEST_F(Builders, ABlockOfTheWrongSizeIsAnError) {
  EXPECT_THAT(test::error_text<ModelError>([&] {
                matrix({{{{var(v), 1.0}}, 1}});
              }),
              HasSubstr("of 2 elements"));
  // The size of the literal above is known at once, but that of x only from its type, so this
  // error appears when the value is typed.
  EXPECT_THROW(typeOf(matrix({{{{var(v), x}}, 1}}).value), ModelError);
}

TEST_F(Builders, ASparseMethodReportsTheComposedPatternWithItsOwnType) {
  auto const info = [&](auto const&...) {
    return SparseMethodBuilder::MatrixInfo{1, states, [&](std::size_t) {
                                             return RowInfo{{{var(x), x > 1}}, 1};
                                           }};
  };
  // Stands in for rows added by instances: the pattern grows from 1 to 5 rows while the stored
  // element stays the same.
  auto const addRows = [](SparseMatrixConstructor::SparseMatrix own, auto const&...) {
    SparseMatrixPOD pattern = from(own.pattern);
    pattern.rows += 4;
    own.pattern = {from(pattern)};
    return CompostionResult<SparseMatrixConstructor::SparseMatrix>{own};
  };
  MethodBuildResult const result = SparseMethodBuilder(info, addRows, Id::boolean)({}, {}, {});
  SparseMatrixPOD const expected{3, 5, {0, 1, 1, 1}, {0}, Id::boolean};
  EXPECT_EQ(typeOf(result.value), matrix_type(1, 1, Id::boolean));
  EXPECT_TRUE(result.pattern == expected);
  EXPECT_EQ(SparseMethodPatternBuilder()({}, {result.dependencyValue}, {}).value,
            Expression(Constant(lang::core::Tuple{from(expected)})));
}

TEST_F(Builders, ADerivativeGoesThroughIntermediatesAndLeavesZeroBlocksOut) {
  MethodBuildResult const result = derivative({w + 0 * element(v, 0), 1.0, x * v * v}, states);
  // Rows 0 to 3 are w, the constant and the two elements of x * v * v. The derivative of 0 *
  // element(v, 0) leaves no entry in row 0, and row 1 has none at all. The block for v is kept
  // whole, so its zeros off the diagonal are stored beside 2 * 2 * 3 = 12 and 2 * 2 * 5 = 20.
  EXPECT_TRUE(result.pattern == (SparseMatrixPOD{3, 4, {0, 3, 5, 7}, {0, 2, 3, 2, 3, 2, 3}}));
  EXPECT_THAT(point(result.value), ElementsAre(4, 9, 25, 12, 0, 0, 20));
}

TEST_F(Builders, TheSelectorPicksScalarRowsAlsoWithinAValue) {
  auto const allButTwo = [](boost::any const&) {
    return [](std::size_t row) { return row != 0 && row != 2; };
  };
  MethodBuildResult const result =
      derivative({w, x * make_matrix(2, 2, {1, 2, 3, 4}), 7 * x}, {{var(x), 1}}, allButTwo);
  // The matrix fills rows 1 to 4, so leaving out row 2 drops its second element, the 2. The other
  // rows keep their numbers, and the pattern still has 6.
  EXPECT_TRUE(result.pattern == (SparseMatrixPOD{1, 6, {0, 4}, {1, 3, 4, 5}}));
  EXPECT_THAT(point(result.value), ElementsAre(1, 3, 4, 7));
}

TEST_F(Builders, WithoutColumnsNothingIsDifferentiated) {
  EXPECT_THROW(derivative({Der(x)}, states), ModelError);
  // The same value throws above, so passing here shows that its derivative was not asked for.
  EXPECT_TRUE(derivative({Der(x)}, {}).pattern == (SparseMatrixPOD{0, 1, {0}, {}}));
}

TEST_F(Builders, TheRowsOfAParentAreDifferentiatedByTheVariablesOfAnInstance) {
  Expression const inner = SubsystemValuePath{"cell", "v"};
  // The model has no instance "cell", so the typer is told to take values of instances as real.
  ExpressionType withInstance = system_types(model.system(), [](auto const&) { return Id::real; }, {});
  SubsystemRealMatrixInfoFcn const describe(
      [&](auto const&...) {
        return SizedValues{{v, 2}, {ToArray(x * inner), 1}};
      },
      [&](auto const&...) {
        return VarSizePairs{{var(inner), 1}};
      },
      [&](boost::any const&) -> auto& { return withInstance; }, differentiator,
      JacobianMethodBuilder::defaultSelector());
  auto const result = construct_matrix(describe({}, {}, {}, {}), Id::real);
  EXPECT_EQ(from(result.pattern), (SparseMatrixPOD{1, 3, {0, 1}, {2}}));
  // The third row, x * inner, has the derivative x = 2 by the inner variable.
  EXPECT_THAT(point(result.value), ElementsAre(2));
}

TEST(MethodSequence, RefusesRepeatsAndDependenciesThatComeLater) {
  MethodBuildInfoSequenceBuilder sequence;
  sequence.addBuilder_("F", {}, {}).addBuilder_("DXF", {}, {"F"});
  EXPECT_THROW(sequence.addBuilder_("F", {}, {}), qbf::InternalException);
  EXPECT_THROW(sequence.addBuilder_("DXY", {}, {"Y"}), qbf::InternalException);
  // The two refused builders have left nothing behind.
  EXPECT_EQ(sequence.finish().size(), 2U);
}

}  // namespace
}  // namespace corvanta::compiler::core
