/*
 * Checks how AdjustDiagSys brings the parameters of a derived system into the order of a source
 * system, and when it refuses. Systems are written as strings of letters: system_of() builds one,
 * letters_of() reads the result back in the order of its values, and adjusted() returns either
 * that string or the id of the refusal.
 */
#include "compile/adjust_diag_sys.hpp"

#include <gtest/gtest.h>

#include "mf/system_builder.hpp"

namespace mf::core {
namespace {

/// A system with one value per letter: the small ones are parameters, and "P" is the variable p.
System system_of(std::string const& letters) {
  SystemBuilder model;
  for (char const letter : letters) {
    // The path is lower case for both kinds, so "Q" is the same path as "q" with a variable behind
    // it. Letters have to be ASCII, since tolower is undefined for negative values.
    ValuePath const path(std::string(1, static_cast<char>(std::tolower(letter))));
    std::islower(letter) ? model.parameter(path) : model.variable(path);
  }
  return model.system();
}

std::string letters_of(System const& system) {
  std::string letters;
  for (auto const& [path, value] : system.values) {
    letters += static_cast<char>(value.is<Parameter>() ? path.view()[0] : std::toupper(path.view()[0]));
  }
  return letters;
}

std::string adjusted(char const* source, char const* derived, bool allowExtra) {
  try {
    return letters_of(AdjustDiagSys()(system_of(source), system_of(derived), allowExtra));
  } catch (AdjustDiagSys::InconsistentRuntimeParameterSets const& error) {
    return error.clone()->id();
  }
}

TEST(AdjustDiagSys, PutsTheParametersIntoTheOrderOfTheSource) {
  char const* const refused = "InconsistentRuntimeParameterSets";
  struct Case {
    char const *source, *derived, *strict, *withExtra;
  };
  // Parameters that are already in order leave the system as it is: "YpZq" keeps its mixture.
  // Otherwise they move to the front in the order of the source, so "YqZp" becomes "pqYZ". An
  // extra parameter such as r keeps its place among the rest if allowed, while a missing one, or
  // one that is now a variable as in "pQr", is refused either way.
  for (auto const& c :
       {Case{"pXq", "YpZq", "YpZq", "YpZq"}, Case{"X", "YZ", "YZ", "YZ"}, Case{"pXq", "YqZp", "pqYZ", "pqYZ"},
        Case{"pq", "YqrZp", refused, "pqYrZ"}, Case{"pq", "p", refused, refused},
        Case{"pq", "pr", refused, refused}, Case{"pq", "pQr", refused, refused}}) {
    EXPECT_EQ(adjusted(c.source, c.derived, false), c.strict) << c.source << ' ' << c.derived;
    EXPECT_EQ(adjusted(c.source, c.derived, true), c.withExtra) << c.source << ' ' << c.derived;
  }
}

TEST(AdjustDiagSys, TakesAllButTheOrderFromTheDerivedBundle) {
  SystemBuilder top;
  top.parameter("q", lang::core::matrix_type(2));
  top.equation(top.parameter("p"));
  SystemBundle const derived{top.system(), {{"sub", system_of("ba")}}};

  // The type of q and the equation exist only in the derived system, so they show where the
  // contents come from. The subsystem keeps its order "ba" although the source has "ab".
  SystemBundle const result = AdjustDiagSys()({system_of("pq"), {{"sub", system_of("ab")}}}, derived);
  EXPECT_EQ(letters_of(result.topSystem), "pq");
  EXPECT_EQ(result.topSystem.values.at("q").get<Parameter>().type, lang::core::matrix_type(2));
  EXPECT_EQ(result.topSystem.equations.size(), 1);
  EXPECT_EQ(letters_of(result.subsystems.at("sub")), "ba");
  // Without a third argument an extra parameter, here q, is refused.
  EXPECT_THROW(AdjustDiagSys()({system_of("p")}, derived), AdjustDiagSys::InconsistentRuntimeParameterSets);
}

}  // namespace
}  // namespace mf::core
