/*
 * Compares the complete functions that ZtFcnBuilder writes for a list of outputs, and the object
 * names it reports when it refuses them. text() takes types and input infos from the model as it
 * stands, builds a builder on them and asks for a function named compute. culprits() goes the same
 * way but turns a refusal into the argument of its message, so that both outcomes can be compared
 * as strings. The last tests fix the greatest depth and the errors for unknown paths.
 */
#include "corvanta_ds/zt_fcn_builder.hpp"

#include "mf/system_builder.hpp"
#include "support/errors.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::matrix_type;

class FunctionText : public testing::Test {
 protected:
  std::string text(Expressions const& outputs, bool withModes = false) const {
    System const& system = model.system();
    ExpressionType const types = system_types(system, {});
    std::vector<InputInfo> const infos = make_input_info(system.values, types);
    // The lambda returns references into infos, which has to live until get has returned.
    ZtFcnBuilder const builder(
        [&](auto id) -> auto& { return infos[id]; }, system.values, types);
    // The outputs are called f1, f2 and so on after the prefix "f". With withModes the function
    // has the parameter m and reads modes from it; otherwise it computes their conditions itself.
    return builder.get("compute", "f", outputs, system.notes, withModes);
  }

  /// The argument of the message with which the outputs are refused.
  std::string culprits(Expressions const& outputs, bool withModes = true) const {
    try {
      // The prefix keeps an accepted text from passing for a list of names.
      return "accepted: " + text(outputs, withModes);
    } catch (qbf::MessageException const& error) {
      // The id tells this refusal, which names objects, from the internal error that the printers
      // throw.
      EXPECT_EQ(error.id(), "quelbin:corvanta:compiler:core:ds:CannotGenerateZENTAKFunction");
      return error.message().arguments().at(0);
    }
  }
  Origin from(char const* object) { return model.origin(object, "parts.mdl", 1); }

  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const on = model.mode("on", x > 0);
  Expression const none = zeros(matrix_type(0));
};

TEST_F(FunctionText, JoinsTheOutputsThatAreNotEmptyIntoARow) {
  EXPECT_EQ(text({}), "");
  EXPECT_EQ(text({none}), "");
  // Only outputs with elements get a number, so the column after none is f2. It is flattened into
  // a row by f2(:)', while scalars and rows are joined as they are. The parameter m is there
  // although no mode is used.
  EXPECT_EQ(text({x, none, column({x, x}), Concatenate({x, x}, 1)}, true), R"(function fs = compute(x,u,t,m)


  f1 = x(1);
  f2 = cat(1, x(1), x(1));
  f3 = cat(2, x(1), x(1));

  fs = [f1 f2(:)' f3];

end
)");
}

TEST_F(FunctionText, DefinesTemporariesFirstAndTheConditionalLast) {
  // Both outputs depend on the mode, and its condition is computed once, as tmp1. The helper
  // conditional is appended only to a text that calls it.
  EXPECT_EQ(text({model.intermediate("w", select(on, x, 0)), select(on, 1, 2)}),
            R"(function fs = compute(x,u,t)

  tmp1 = (x(1) > (0));
  tmp2 = conditional(tmp1,x(1),(0));

  f1 = tmp2;
  f2 = conditional(tmp1,(1),(2));

  fs = [f1 f2];

end
function res = conditional(pred, trueBr, falseBr)
  if(pred)
    res = trueBr;
  else
    res = falseBr;
  end
end
)");
}

TEST_F(FunctionText, NumbersTheTemporariesOfAShortOutputAfterThoseOfAVeryLongText) {
  // Half of `twice` is written out in about 74,000 characters, and then once more.
  Expression half = x;
  // Gives 8,192 copies of x(1) joined by 8,191 sums of 5 more characters each: 4 * 8192 + 5 * 8191
  // = 73,723.
  for (int k = 0; k < 13; ++k) half = half + half;
  Expression const twice = half + half;
  Expression const w = model.intermediate("w", x * x);

  EXPECT_THAT(text({w}), testing::HasSubstr("\n  tmp1 = (x(1) .* x(1));\n\n  f1 = tmp1;\n"));
  // The half takes tmp1 here, so w, which is tmp1 on its own, becomes tmp2: one numbering runs
  // through all outputs.
  std::string const after = text({twice, w});
  EXPECT_THAT(after, testing::HasSubstr("\n  tmp2 = (x(1) .* x(1));\n"));
  EXPECT_THAT(after, testing::HasSubstr(" + tmp1);\n  f2 = tmp2;\n"));
}

TEST_F(FunctionText, NamesTheObjectsThatItCannotCompute) {
  auto const p = model.value("p", Parameter{{}, from("Resistor")});
  auto const q = model.value("q", Parameter{{}, from("Resistor")});
  auto const derived = model.value("derived", DerivedParameter{p, from("Gain")});
  auto const held =
      model.value("held", DiscreteExplicit{.initial_value = 0.0, .update = x, .origin = from("Hold")});
  auto const late = model.value("late", Delayed{x, 1.0, 0.0, 1.0, from("Line")});
  auto const grid = lang::core::make_matrix(2, 1, {0, 1});
  Expression const lookup = Call(Function::lookup1d(), {grid, grid, x});

  // The object that p and q share is listed once. The names do not follow the outputs: late comes
  // first, but its 'Line' is last.
  EXPECT_EQ(culprits({late, held * derived, p + q}), "'Resistor'\n'Gain'\n'Hold'\n'Line'\n");
  // A derived parameter stands for itself; the p it is computed from adds no 'Resistor'.
  EXPECT_EQ(culprits({derived}), "'Gain'\n");
  // Here p occurs only in the condition of a mode within an intermediate, and it is found there
  // even though the function could read the mode from m.
  EXPECT_EQ(culprits({model.intermediate("w", select(model.mode("above", x > p), x, 0))}), "'Resistor'\n");
  // Refused as well, but a sample hit has no origin to name.
  EXPECT_EQ(culprits({model.value("hit", SampleHit{})}), "");
  EXPECT_EQ(culprits({at(from("Table"), lookup)}), "'Table'\n");
  // The origin around the output is reported, not the one that the table has inside the
  // intermediate.
  EXPECT_EQ(culprits({at(from("User"), 2 * model.intermediate("looked", at(from("Table"), lookup)))}),
            "'User'\n");
  // The search for tables follows intermediates but not modes. A mode, the third after "on" and "above", is
  // written out only where the function has no parameter m, and then so is its table.
  Expression const switched = at(from("Switch"), select(model.mode("high", lookup > 0.5), x, 0));
  EXPECT_THAT(culprits({switched}), testing::HasSubstr("conditional(m(3),x(1),(0))"));
  EXPECT_THAT(culprits({switched}, false), testing::HasSubstr(" = griddedInterpolant("));
}

TEST_F(FunctionText, TakesAChainOfDefinitionsOf499LinksAndNoMore) {
  // Each link is two levels, its use and its sum, and x is one more: 499 links are 999 levels, 500 are 1,001.
  Expression const u = model.input("u");
  Expression w = x;
  for (int link = 1; link <= 499; ++link) w = model.intermediate("w" + std::to_string(link), w + u);
  EXPECT_THAT(text({w}), testing::HasSubstr("  tmp499 = (tmp498 + u(1));\n"));
  // One sum more is the last level that the text takes.
  EXPECT_THAT(text({w + u}), testing::HasSubstr("  f1 = (tmp499 + u(1));\n"));
  // Two sums on top of 999 levels make 1,001, one more than the 1,000 accepted above.
  EXPECT_THROW(text({(w + u) + u}), CannotGenerateZENTAKFunctionInternal);
  EXPECT_THROW(text({model.intermediate("w500", w + u)}), CannotGenerateZENTAKFunctionInternal);
}

TEST_F(FunctionText, RefusesPathsThatAreNoValuesOfTheSystem) {
  EXPECT_THROW(text({x + Expression(ValuePath("call"))}), CannotGenerateZENTAKFunctionInternal);
  // A path into a subsystem ends in BadGet here, while the printers on their own answer it with
  // the internal error.
  EXPECT_THROW(text({SubsystemValuePath{"cell", "v"}}), qbf::BadGet);
}

}  // namespace
}  // namespace corvanta::compiler::core
