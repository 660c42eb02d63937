/*
 * Checks how an expression is split into an offset free of the states, a part linear in them and a
 * remainder for whatever fits neither. A shared fixture holds a small model and runs the extractor
 * on its current values. One table lists which parts must exist, a second test covers
 * intermediates and named pieces, and a random test evaluates the parts at several points. The
 * random test relies on the fixture's values after the split, because the parts may refer to
 * pieces created by it.
 */
#include "mf/extract.hpp"

#include <gmock/gmock.h>

#include "mf/system_builder.hpp"
#include "mf/variability.hpp"
#include "support/point.hpp"
#include "support/smooth_expressions.hpp"

namespace mf::core {
namespace {

using lang::core::matrix_type;
using lang::core::Type;
using testing::DoubleNear;
using testing::Pointwise;

/// The leaves are the states, and the coefficients whatever changes no more often than a mode.
struct Extraction {
  // Must stay the first member: the initializers below call it, and members are initialized in
  // declaration order.
  SystemBuilder model;
  Expression const x = model.variable("x");
  // The zeros make v a column of three, which the products with a 1x3 matrix depend on.
  Expression const v = model.variable("v", zeros(matrix_type(3)));
  Expression const u = model.input("u");
  Expression const p = model.parameter("p");
  Expression const on = model.mode("on", Constant(true));
  // Values as of the latest split, including its named pieces.
  Values values;

  // Reads the model afresh, so intermediates added since the last call are seen. Pieces go into
  // the copy in values and not into the model, so a later split starts without them.
  ExtractAffineTerm::Output split(Expression const& e, bool inlinePieces = false) {
    values = model.system().values;
    auto factory = SecondaryVariableFactory::build(model.system(), "piece");
    ExpressionVariability const levels = system_variabilities(values);
    // A coefficient may vary at most as often as a mode. That admits p and on but not u, which is
    // why u * p is a plain offset while u * x is a remainder.
    auto const parts = system_extractor(
        values, system_types(values, {}),
        [&](Expression const& c) { return levels(c) <= variability::Id::mode; },
        [&](Expression const& atom) { return atom == x || atom == v; }, factory, inlinePieces, false)(e);
    // Without this step, a part that refers to a named piece could not be typed or evaluated
    // against values.
    if (!inlinePieces) factory.incorporate(values);
    return parts;
  }
};

// Letters stand for offset, linear part and remainder, a dash for one that is absent. For p * (x +
// u) - x * x these are p * u, p * x and the square. A condition on u or x forces a remainder even
// when both branches are equal, whereas the mode on keeps select linear. dot(x) is no leaf, so it
// counts as offset.
TEST(Extraction, SortsEachFormIntoItsParts) {
  Extraction m;
  // Binds the members by position, so adding or reordering a field of Extraction means changing
  // this list.
  auto const& [model, x, v, u, p, on, values] = m;
  Expression const matrix = lang::core::make_matrix(1, 3, {1, 2, 3});
  Expression const counter = Conversion(x, lang::core::type::Id::int32);
  for (auto const& [e, expected] :
       std::vector<std::pair<Expression, std::string>>{{u * p, "O--"},
                                                       {-x / p, "-L-"},
                                                       {p * (x + u) - x * x, "OLR"},
                                                       {u * x, "--R"},
                                                       {p / x, "--R"},
                                                       {sin(x), "--R"},
                                                       {select(on, x, 0.0), "-L-"},
                                                       {select(on, x, u), "OL-"},
                                                       {select(u > 0.0, x, x), "--R"},
                                                       {select(x > 0.0, p, p), "--R"},
                                                       {matmul(matrix, v + 1.0), "OL-"},
                                                       {matmul(transpose(v), v), "--R"},
                                                       {column({x, u}), "OL-"},
                                                       {element(v, 1), "-L-"},
                                                       {ScalarIndex(matrix, counter), "--R"},
                                                       {Accum(v, 1, lang::core::Reduction::sum), "-L-"},
                                                       {Accum(v, 1, lang::core::Reduction::max), "--R"},
                                                       {to_real(counter), "--R"},
                                                       {Join({x, 0.0, x * x}), "-LR"},
                                                       {dot(x), "O--"}}) {
    auto const parts = m.split(e);
    // An absent part must be an empty optional; an expression that is merely zero would show its
    // letter and fail.
    EXPECT_EQ((std::string{parts.offset ? 'O' : '-', parts.linear ? 'L' : '-', parts.remainder ? 'R' : '-'}),
              expected)
        << e;
  }
}

TEST(Extraction, AnIntermediateStaysItselfOrBecomesPieces) {
  Extraction m;
  // Occupies a name the factory would otherwise use, so the linear piece of mixed ends up as
  // piece_3.
  m.model.constant("piece_1", 1.0);
  Expression const whole = m.model.intermediate("whole", 2.0 * m.x);
  Expression const mixed = m.model.intermediate("mixed", sin(m.u) + m.p * whole);
  // An intermediate that is entirely linear is returned as itself and not expanded to 2.0 * x.
  EXPECT_EQ(*m.split(whole).linear, whole);
  EXPECT_EQ(*m.split(mixed, true).linear, m.p * whole);
  EXPECT_EQ(*m.split(mixed).linear, Expression(ValuePath("piece_3")));
  EXPECT_EQ(m.values.at("piece_3").get<Intermediate>().expression, m.p * whole);

  // Built directly, the extractor does not look into intermediates. Since mixed is not the leaf x
  // and the predicate accepts it as a coefficient, it lands whole in the offset.
  ExtractAffineTerm const shallow(
      system_types(m.values, {}), [](auto const&) { return true; },
      [&](Expression const& atom) { return atom == m.x; });
  EXPECT_EQ(*shallow(mixed).offset, mixed);
  EXPECT_FALSE(shallow(boost::none).offset);
}

void check_random_extraction(std::uint64_t seed) {
  test::Random random(seed);
  test::SmoothExpressions make(random);
  Extraction m;
  for (Expression const& scalar : {m.x, m.u, m.p}) make.addAtom(scalar, {});
  make.addAtom(m.v, matrix_type(3));
  make.addPredicate(m.on);
  make.addPredicate(m.u > 1.0);
  // Each intermediate becomes an atom once defined, so a later one may use an earlier one but
  // never the reverse.
  for (char const* name : {"w1", "w2", "w3"}) {
    Type const type = make.type();
    make.addAtom(m.model.intermediate(name, make(type, 2)), type);
  }
  Type const type = make.type();
  Origin const origin = m.model.origin("object", "file", 3);
  Expression const e = at(origin, make(type, 3));
  auto const parts = m.split(e, random.oneIn(2));

  // Has to follow the split, whose named pieces are part of m.values.
  test::Point point{m.values};
  for (Expression const& scalar : {m.u, m.p}) point.set(scalar, make.constant({}));
  point.set(m.on, random.oneIn(2));
  // Moves just the states and keeps u, p and on, so two placed points differ in nothing an offset
  // may depend on.
  auto const placed = [&](Expression const& x, Expression const& v) {
    test::Point moved = point;
    moved.set(m.x, ExpressionEvaluator()(x));
    moved.set(m.v, ExpressionEvaluator()(v));
    return moved;
  };
  std::array<Expression, 2> const xs{make.constant({}), make.constant({})};
  std::array<Expression, 2> const vs{make.constant(matrix_type(3)), make.constant(matrix_type(3))};
  test::Point const a = placed(xs[0], vs[0]);
  test::Point const b = placed(xs[1], vs[1]);

  Expression sum = zeros(type);
  for (auto const& part : {parts.offset, parts.linear, parts.remainder}) {
    if (!part) continue;
    EXPECT_EQ(system_types(m.values, {})(*part), type);
    EXPECT_THAT(origin_stack(*part), testing::ElementsAre(origin));
    sum = sum + *part;
  }
  // Regrouping terms changes the rounding, hence a tolerance; the offsets below do not depend on
  // the states and must match exactly.
  EXPECT_THAT(a(sum), Pointwise(DoubleNear(1e-11), a(e)));
  if (parts.offset) {
    EXPECT_EQ(a(*parts.offset), b(*parts.offset));
  }
  if (parts.linear) {
    // Compares the linear part at 2a - b with twice its value at a minus its value at b. For 3 * x
    // with x at 1 and 4, both sides give -6. The combined expression holds constants, so the point
    // it is evaluated at has no influence.
    Expression const combined = 2.0 * a.evaluator()(*parts.linear) - b.evaluator()(*parts.linear);
    EXPECT_THAT(placed(2.0 * xs[0] - xs[1], 2.0 * vs[0] - vs[1])(*parts.linear),
                Pointwise(DoubleNear(1e-11), a(combined)));
  }
}

TEST(Extraction, RandomPartsAddUpAreLinearAndKeepTheirOrigin) {
  // Stops at the first failing seed, which the trace prints so that the case can be repeated.
  for (std::uint64_t seed = 0; seed < 1000 && !HasFailure(); ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    check_random_extraction(seed);
  }
}

}  // namespace
}  // namespace mf::core
