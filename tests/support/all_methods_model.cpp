/*
 * Builds one small system from a builder's member initialisers and four further steps, and hands
 * out the finished result. The initialisers declare parameters, states, inputs, modes and caches
 * and keep them as expressions. From these the constructor's steps write the discrete updates, the
 * equations, the outputs and the checks. Declaration order decides the order of elements in the
 * inputs and results, so a declaration that moves here must also move in the tables of expected
 * results.
 */
#include "support/all_methods_model.hpp"

#include "mf/system_builder.hpp"

namespace test {
namespace {

using namespace mf::core;
using lang::core::make_matrix;
using lang::core::matrix_type;
using Id = lang::core::type::Id;

Expression pair_of(double first, double second) { return make_matrix(2, 1, {first, second}); }

/// The members are declared in the order of their initialisers, which is the order of each input.
struct Model : SystemBuilder {
  Expression const t = Time();

  Expression const enabled = parameter("enabled", Id::boolean);
  Expression const n = parameter("n", Id::int32);
  Expression const k = parameter("k", Id::uint32);
  Expression const p = parameter("p");
  Expression const q = parameter("q");
  Expression const disabled = derivedParameter("disabled", !enabled);
  Expression const twice = derivedParameter("twice", n + n);
  Expression const next = derivedParameter("next", k + index_constant(1));
  Expression const pq = derivedParameter("pq", p* q);
  Expression const r = derivedParameter("r", 2 * pq);
  Expression const three = constant("three", 3.0);
  // The cache held reads the element at next, counted from 0. With k = 2 that is element 3, which
  // is 30; its neighbours 20 and 4 would give a different sum.
  Expression const large = constant("large", make_matrix(12, 1, {0, 10, 20, 30, 4, 5, 6, 7, 8, 9, 10, 11}));

  Expression const x = value("x", Continuous{.initial_value = p, .initial_range = Range{-p, 2.0}});
  Expression const v = variable("v", pair_of(1, 2));
  Expression const z = variable("z", 3.0);
  Expression const w = variable("w", 4.0);
  Expression const s = variable("s", 5.0);
  Expression const c = variable("c", 6.0);
  Expression const u = input("u");
  Expression const g = input("g", matrix_type(2));

  Expression const on = mode("on", s > u);
  Expression const gear = mode("gear", select(x > z, n, twice));
  Expression const tick = value("tick", SampleHit{.period = 0.5, .offset = 0.125});
  Expression const held = value("held", Cache{x * u + ScalarIndex(large, next)});
  Expression const latched = value("latched", Cache{x < z});
  Expression const late =
      value("late", Delayed{.expr = x * z, .tau = x * x + u * u * t, .hist = q, .taumax = 10.0});

  // An update may use the old value of what it updates, as d + x does, so these names are needed
  // as expressions before value() declares them.
  Expression const d = ValuePath("d"), e = ValuePath("e"), count = ValuePath("count"),
                   armed = ValuePath("armed");

  Expression const lag = intermediate("lag", late* late);
  Expression const flux = intermediate("flux", x* element(v, 0));
  Expression const drop = intermediate("drop", 2 * z);

  Model() {
    addDiscreteValues();
    addEquations();
    addObservables();
    addChecks();
  }

  void addDiscreteValues() {
    // The list alternates a new value with the flag that selects it. With tick true and x < u
    // false, the first slot of d is flagged; count has its flags the other way round, so there it
    // is the second.
    auto const slots = [](Expressions const& valuesAndFlags) { return Join(valuesAndFlags); };
    value("d", DiscreteExplicit{.initial_value = q,
                                .update = slots({d + x, tick, 2 * d, x < u}),
                                .initial_range = Range{q, 7.0}});
    // This range is left out of the range results, which therefore have three elements, for d and
    // the two of e, while the real initial values have four.
    value("hidden", DiscreteExplicit{.initial_value = 8.0,
                                     .update = held,
                                     .info = TransformInfo{.excludeRange = true},
                                     .initial_range = Range{0.0, 1.0}});
    value("e", DiscreteExplicit{.initial_value = pair_of(9, 10), .update = e * t});
    value("count",
          DiscreteExplicit{.initial_value = n, .update = slots({count + n, x < u, count * count, tick})});
    value("armed", DiscreteExplicit{.initial_value = enabled, .update = !armed});
  }

  void addEquations() {
    // With dot() in an equation, the part after the minus is the right-hand side: -2 * x, three *
    // u and 4 * t become the entries -2, 3 and 4 of A, B and C, and the rest goes to F. An
    // equation without dot() keeps its signs, so c - u - 7 gives 1, -1 and -7.
    equation((p * p + x * u + d * t) * dot(x) + x * element(dot(v), 1) -
             (-2 * x + three * u + 4 * t + p * p * sin(x) * u * d + x * z + lag * t + flux * u));
    // The matrix is filled column by column, so v has the coefficients 1 and 3 in the first row
    // and 2 and 4 in the second.
    equation(v * dot(v) + pair_of(1, 2) * dot(x) -
             (matmul(make_matrix(2, 2, {1, 2, 3, 4}), v) + 5 * g + r * v * x + e * e));
    equation(z - select(on, x, 2 * x));
    equation(q * w - x);
    equation(s + 3 * flux - drop - 1);
    equation(c - u - 7);

    constraint(x * z - w);
    constraint(v * v - 1);
    initialEquation((x * d + 1) * dot(x) - u * z * d, Priority::high);
    initialEquation(v - p * e, Priority::low);
  }

  void addObservables() {
    output("power", x * x * u + t * t * z);
    output("gated", select(on, v, 2 * v));
    // The products of its coefficients make up QX, QU, QT and Q1, for instance 2 * 3 = 6 for x and
    // u.
    observable("blend", {ObservableFlag::decomposed, 2 * x + z + 3 * u + 4 * t + 5});
    observable("sum", {.flags = ObservableFlag::selected, .expression = x + drop, .initial_value = q});
    observable("squares",
               {.flags = ObservableFlag::selected, .expression = v * v, .initial_value = pair_of(1, 4)});
  }

  // What a condition depends on decides its group: disabled and p > q need parameters alone, z > 0
  // is marked as initial, and the other two are dynamic. Within a group the order is the one used
  // here.
  void addChecks() {
    assertion({.pred = x > u, .msg = u"x is above u"});
    assertion({.pred = disabled, .msg = u"it is disabled"});
    assertion({.pred = z > 0, .msg = u"z starts above 0", .flags = {MFFlagStrings::initialFlag()}});
    assertion({.pred = latched && x < z, .msg = u"it has latched"});
    assertion({.pred = p > q, .msg = u"p is above q"});
    zeroCrossing({t - StartTime() - held});
    zeroCrossing({v - to_real(gear)});
    zeroCrossing({x > u});
  }
};

}  // namespace

System all_methods_model() { return Model().system(); }

}  // namespace test
