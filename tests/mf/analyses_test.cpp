/*
 * Checks the analyses that work on expressions and on the table of values of a system: equality,
 * typing, the text of messages, variability, searches, secondary names and origin tags. The tests
 * share a small model, extend it where they need more, and then build the analysis from its
 * values. Most go through a table of expressions with the result or the piece of message expected
 * for each. The typer and the levels are function objects, so a refusal shows when they are called
 * with an expression and not when they are made.
 */
#include <gmock/gmock.h>

#include "mf/model_error.hpp"
#include "mf/rewrite.hpp"
#include "mf/search.hpp"
#include "mf/secondary.hpp"
#include "mf/system_builder.hpp"
#include "mf/typing.hpp"
#include "mf/variability.hpp"
#include "support/errors.hpp"

namespace mf::core {
namespace {

using lang::core::matrix_type;
using test::error_text;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// A model with one value of each common kind: x and p are scalars, v has the shape 3x1, on is a
// mode, and w is an intermediate that uses p and the derivative of x. The name s.y belongs to an
// instance that the model does not have. The model must stay the first member, since the others
// are initialised from it, and values refers into it, so that a test sees there what it adds
// later.
struct Analyses : testing::Test {
  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const v = model.variable("v", zeros(matrix_type(3)));
  Expression const p = model.parameter("p");
  Expression const on = model.mode("on", x > 0.0);
  Expression const w = model.intermediate("w", p* dot(x));
  Expression const inner = SubsystemValuePath{"s", "y"};
  Values const& values = model.system().values;
};

TEST_F(Analyses, ExpressionsAreEqualByStructure) {
  // The lambda builds all nodes anew on each call, so two equal entries do not share a node and
  // equality must come from their structure. Neighbours in the list differ in one respect: the
  // order of operands, the dimension, the sign of zero, the origin, or the body of a function with
  // the same text.
  auto const all = [&] {
    return std::vector<Expression>{x + p,
                                   p + x,
                                   x - p,
                                   Join({x, p}),
                                   Concatenate({x, p}, 0),
                                   Concatenate({x, p}, 1),
                                   0.0,
                                   -0.0,
                                   Der(x),
                                   Integ(x),
                                   dot(x),
                                   Time(),
                                   StartTime(),
                                   at({1}, x),
                                   at({2}, x),
                                   Call(Function::lookup1d(), {x}),
                                   Call(Function({}, 1.0, "f{}"), {x}),
                                   Call(Function({}, 2.0, "f{}"), {x}),
                                   ExternalCall("f", {x}),
                                   inner};
  };
  auto const a = all();
  auto const b = all();
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) EXPECT_EQ(a[i] == b[j], i == j) << a[i] << " and " << b[j];
  }
}

TEST_F(Analyses, MalformedNodesAreRefusedWhenMade) {
  EXPECT_THROW(Op(lang::core::op::Id::sin, {x, x}), lang::core::InvalidOpArity);
  EXPECT_THROW(Join(Expressions{}), lang::core::InvalidExpressions1);
  // A default-made Expression is empty and cannot be an operand. The next line fails because dot
  // takes a variable and not a sum, and the one after because the body of a function may use its
  // own parameters alone.
  EXPECT_THROW(x + Expression(), ModelError);
  EXPECT_THROW(dot(x + p), qbf::BadGet);
  EXPECT_THAT(error_text([&] { Function({"a"}, ValuePath("a") * p, "f{}"); }), HasSubstr("uses 'p'"));
  EXPECT_THAT(error_text<qbf::BadGet>([&] { x.get<Join>(); }),
              "lang::core::tmpl::Join<mf::core::Expression>");
}

TEST_F(Analyses, TheTyperNamesWhatIsIllTyped) {
  // No resolver is given, so a call to an external function such as a.f cannot be typed.
  ExpressionType const types = system_types(values, {});
  // Indices count from 0: v has the elements 0 to 2, so 3 is the first one out of range, and its
  // second dimension has the extent 1, so Colon(0, 2) fails at 1. The Repmat has just two
  // dimensions and is refused for its size, 3 * 2^30 = 3,221,225,472 elements.
  for (auto const& [e, text] : std::vector<std::pair<Expression, std::string>>{
           {x + ValuePath("nowhere"), "'nowhere' is not defined"},
           {inner, "'s.y' is not defined"},
           {sin(v + transpose(v)), "'v + transpose(v)' have the types {double[3x1], double[1x3]}"},
           {x * on, "'x * on' have the types {double, boolean}"},
           {select(x, x, x), "must be boolean"},
           {select(on, x, v), "same type"},
           {select(v > 0.0, v, v), "one element"},
           {element(v, 3), "The index 3 of 'ScalarIndex(v, 3u)' is out of range"},
           {ArrayIndex(v, {Colon(0, 3), Colon(0, 2)}), "The index 1 of"},
           {BlockIndex(v, Constant(-1)), "The index -1 of"},
           {BlockIndex(v, x), "must be an integer"},
           {Extract(Join(x), 0),
            "'Extract(Join(x); 0)' have the types {{double}}, which do not fit: the tuple"},
           {Concatenate({v, x}, 1),
            "'Concatenate(v, x; 1)' have the types {double[3x1], double}, which do not fit: the other "
            "extents"},
           {Reshape(v, {2, 2}),
            "'Reshape(v; 2x2)' have the types {double[3x1]}, which do not fit: reshaping"},
           {Accum(v, 0, lang::core::Reduction::sum),
            "'Accum(v; 0, sum)' have the types {double[3x1]}, which do not fit: dimensions count from 1"},
           {matmul(v, v), "'mtimes(v, v)'"},
           {-Join(x), "{{double}}"},
           {Call(Function::lookup1d(), {v, v}), "takes 3 operands, not 2"},
           {Call(Function::lookup1d(), {v, x, x}), "match its grids"},
           {ExternalCall("a.f", {x}), "No external function 'a.f'"},
           {Repmat(v, {1, 1U << 30}),
            "'Repmat(v; 1x1073741824)' cannot be typed. An array has at most 5 dimensions"},
           {Concatenate({x, x}, 5),
            "'Concatenate(x, x; 5)' cannot be typed. An array has at most 5 dimensions"}}) {
    // The init-capture gives the lambda a name of its own for e, because before C++20 a lambda
    // could not capture a structured binding.
    EXPECT_THAT(error_text([&, &e = e] { types(e); }), HasSubstr(text));
  }
  // A delay has the type of what it delays, and the sampling conditions below are boolean like a
  // mode, so they can be joined by &&.
  EXPECT_EQ(types(Delay(v, p)), matrix_type(3));
  EXPECT_EQ(types(Sample(p, p) && InitialEvent() && Edge(on)), types(on));
}

TEST_F(Analyses, MessagesQuoteAnExpressionUpToItsLimits) {
  using lang::core::Extremum;
  using lang::core::Reduction;
  using lang::core::op::Id;
  Expressions const six{x, p, x, p, x, p};
  Expressions seven = six;
  seven.push_back(x);
  // Five nested calls around x are the most that are written in full; the name x does not count as
  // a level. With a sixth call, its innermost sin(x) becomes the dots.
  Expression nest = x;
  for (int depth = 0; depth < 5; ++depth) nest = sin(nest);
  for (auto const& [e, text] : std::vector<std::pair<Expression, std::string>>{
           // Six operands are listed, and of more the first six.
           {Op(Id::sum, six), "x + p + x + p + x + p"},
           {Op(Id::sum, seven), "x + p + x + p + x + p ..."},
           {ExternalCall("f", six), "f(x, p, x, p, x, p)"},
           {ExternalCall("f", seven), "f(x, p, x, p, x, p ...)"},
           {2.0 * Op(Id::product, seven), "2 * (x * p * x * p * x * p ...)"},
           // So are six elements of a constant; of more, the type.
           {lang::core::make_matrix(6, 1, {1, 2, 3, 4, 5, 6}), "reshape([1, 2, 3, 4, 5, 6], 6, 1)"},
           {lang::core::make_matrix(7, 1, {1, 2, 3, 4, 5, 6, 7}), "double[7x1]"},
           // Five levels are written, and what lies deeper is left out.
           {nest, "sin(sin(sin(sin(sin(x)))))"},
           {sin(nest), "sin(sin(sin(sin(sin(...)))))"},
           {Accum(v, 1, Reduction::sum), "Accum(v; 1, sum)"},
           {Accum(v, 2, Reduction::product), "Accum(v; 2, product)"},
           {Accum(v, 1, Reduction::any), "Accum(v; 1, any)"},
           {Accum(v, 1, Reduction::all), "Accum(v; 1, all)"},
           {Accum(v, 1, Reduction::min), "Accum(v; 1, min)"},
           {Accum(v, 1, Reduction::max), "Accum(v; 1, max)"},
           {Extrema(v, 1, Extremum::min), "Extrema(v; 1, min)"},
           {Extrema(v, 2, Extremum::max), "Extrema(v; 2, max)"}}) {
    EXPECT_EQ(qbf::to_text(e), text);
  }
}

TEST_F(Analyses, TheLanguagesRefusalsLearnTheNodeAndThePlace) {
  ExpressionType const types = system_types(values, {});
  Origin const origin = model.origin("top.part", "part.zt", 3);
  // The two expressions are refused for different reasons, a missing function and a size. The
  // origin is on the operand and not on the product, so the message must pick it up on the way out
  // of the nested node. The typer runs inside with_notes, which supplies the notes of the system
  // for the text of the place.
  for (Expression const& e : {Expression(ExternalCall("a.f", {x})), Expression(Repmat(v, {1, 1U << 30}))}) {
    EXPECT_THAT(error_text([&] { with_notes(model.system().notes, [&] { types(2.0 * at(origin, e)); }); }),
                HasSubstr("\n  In 'top.part', at part.zt:3."))
        << e;
  }
  // What a resolver gives as the causes of its refusal stays with it.
  constexpr resource_core::CatalogueEntry refusal{"test", "Refusal", "Not {0}."};
  // This resolver refuses each function with an error that has a cause of its own. For f the entry
  // "Not {0}." gives "Not f.", and the cause "Not today." follows on an indented line, after the
  // typer has put the quoted call in front.
  ExpressionType const resolving =
      system_types(values, [&](auto const& name, auto const&) -> lang::core::ExternalFunctionInstance {
        qbf::MessageException error(refusal(name));
        error.addCause(qbf::MessageException(refusal("today")));
        throw error;
      });
  EXPECT_EQ(error_text([&] { resolving(ExternalCall("f", {x})); }),
            "'f(x)' cannot be typed. Not f.\n  Not today.");
}

TEST_F(Analyses, VariabilityIsTheHighestLevelUsed) {
  using Level = variability::Id;
  // This definition names derived before it is declared on the next line, so the levels must not
  // depend on the order of declaration.
  Expression const later = model.intermediate("later", 2.0 * ValuePath("derived"));
  model.derivedParameter("derived", 1.0);
  Expression const cache = model.value("cache", Cache{1.0});
  Expression const constant = model.constant("c", 1.0);
  ExpressionVariability const levels = system_variabilities(values);
  // The level of a mode or a cache is its own and not that of its definition: on compares the
  // continuous x but counts as a mode, and cache holds the constant 1.0 but counts as discrete.
  // The name s.y counts as continuous, though the typer refuses it as undefined.
  for (auto const& [e, level] : std::vector<std::pair<Expression, Level>>{{constant + 1.0, Level::constant},
                                                                          {later, Level::parameter},
                                                                          {StartTime(), Level::parameter},
                                                                          {select(on, p, p), Level::mode},
                                                                          {cache * p, Level::discrete},
                                                                          {w, Level::continuous},
                                                                          {Time(), Level::continuous},
                                                                          {inner, Level::continuous}}) {
    EXPECT_EQ(levels(e), level) << e;
  }
}

TEST_F(Analyses, SearchesGoThroughIntermediatesOnly) {
  UsedValues collect;
  collect.propagator(transient_propagator(values));
  collect.selector(system_selector<true, Continuous>(values));
  PathSet used;
  // The search does not go into the definition of the mode, so x is not found here, and p is not
  // of the kind selected. The next call adds to the same set: through the intermediate w it
  // reaches x.
  collect(select(on, inner, p), used);
  EXPECT_THAT(used, ElementsAre(*as_path(inner)));
  collect(w, used);
  EXPECT_THAT(used, UnorderedElementsAre(*as_path(inner), *as_path(x)));
  // This search stops at the names that the expression itself uses, and lists w once for its two
  // uses.
  EXPECT_THAT(UsedValues::topLevelValues(w * w), ElementsAre(*as_path(w)));

  auto const isX = [&](Expression const& e) { return e == x; };
  // The argument wanted is what the test returns when it finds x, so with false the same test asks
  // for its absence. The intermediate w is followed down to x, and the mode on is not.
  for (bool const wanted : {true, false}) {
    ExpressionTest const test = contains_expression(isX, values, wanted, ce_intermediate_propagator());
    EXPECT_EQ(test(x), wanted);
    EXPECT_EQ(test(1.0 + w), wanted);
    EXPECT_EQ(test(on), !wanted);
  }
}

TEST_F(Analyses, SecondaryValuesTakeNamesThatAreFreeAndKeepThem) {
  // This takes a name that the factories would give, so the first one has to go from piece_1 to
  // piece_3. The second factory also gives piece_1, because names handed out do not enter the
  // model before they are incorporated.
  model.intermediate("piece_2", x);
  auto first = SecondaryVariableFactory::build(model.system(), "piece");
  auto second = SecondaryVariableFactory::build(model.system(), "piece");
  EXPECT_EQ(first(Intermediate{x * x}), ValuePath("piece_1"));
  EXPECT_EQ(first(Intermediate{p * x}), ValuePath("piece_3"));
  EXPECT_EQ(second(Intermediate{-x}), ValuePath("piece_1"));

  // The copy already holds both new values, and incorporating the same factory again neither adds
  // to them nor fails. The second factory has a different definition for piece_1, so it is
  // refused.
  Values table = first.incorporateCopy(values);
  first.incorporate(table);
  EXPECT_EQ(table.size(), values.size() + 2);
  EXPECT_EQ(table.at("piece_3").get<Intermediate>().expression, p * x);
  EXPECT_EQ(error_text([&] { second.incorporate(table); }), "'piece_1' is declared twice.");
}

TEST_F(Analyses, TagsAreFoundAndRemovedByKind) {
  Origin const early = model.origin("a", "file", 1);
  Origin const late = model.origin("a", "file", 2);
  TagData const comment = qbf::TableString("comment");
  // Three origins lie in this expression: late on the outside, late again under the comment, and
  // early on x below the sum. The stack covers the tags on top of the node, through the comment,
  // and so gives late twice; the deep search goes below the sum and lists each origin once.
  Expression const e = at(late, Tag(at(late, at(early, x) + p), comment));
  EXPECT_THAT(deep_origin(e), ElementsAre(early, late));
  EXPECT_THAT(origin_stack(e), ElementsAre(late, late));
  EXPECT_TRUE(reportable_origin(e) == late);
  // The negation has no origin on top, so one from inside is reported, here early.
  EXPECT_TRUE(reportable_origin(-e) == early);
  // Origins go at all depths, and the comment tag between them stays.
  EXPECT_EQ(remove_tags(e, TagKind::origin), Expression(Tag(x + p, comment)));
}

}  // namespace
}  // namespace mf::core
