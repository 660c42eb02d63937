/*
 * Compares the full registry, row by row, with a list of method ids, and checks single entries and
 * adapters: dependencies passed as ids come out as names, and a missing builder function shows up
 * when the method is built.
 */
#include "registry/method_registry.hpp"

#include <gmock/gmock.h>

#include "registry/adapters.hpp"
#include "registry/dense_composition.hpp"

namespace test {
namespace {

using namespace corvanta::compiler::core;

TEST(MethodRegistry, HoldsEveryMethodOnceInTheOrderOfItsFamilies) {
  // clang-format off
  constexpr std::array<int, TV_DS_NUM_METHODS> ids{
      89, 90, 91,  42, 43, 44,  93, 94, 95, 92, 97, 96, 99, 98, 101, 100,
      74, 86, 76, 80, 75, 87, 77, 81, 78, 82, 79, 83, 85, 84,
      19, 26, 25, 28, 27, 30, 29, 32, 31, 14, 13, 16, 15, 18, 17, 37, 38, 36, 35, 34, 33, 20, 23, 40, 39, 41,
      24, 21, 22,  45,  46, 47, 48, 49, 50, 51, 52, 53, 54, 56, 55, 58, 57, 60, 59,  124, 125, 126, 127,  88,
      1, 0, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 2,  72,  102, 103, 104, 105,  106, 107, 108, 109,
      110, 111, 112, 113, 114, 115, 116, 117,  118, 119,  120, 121, 122, 123,
      65, 67, 66, 69, 68, 61, 62, 63, 64, 71, 70,  73};
  // clang-format on
  auto const& methods = method_registry_finish(method_registry());
  // An assertion, as the loop indexes `methods` by the rows of `ids`. A list that is too long does
  // not compile; one that is too short is filled up with 0 and so expects method 0 in its last
  // rows.
  ASSERT_EQ(methods.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(methods[i].name, method_name(static_cast<TvDsMethodIdTag>(ids[i]))) << "row " << i;
  }
}

TEST(MethodRegistry, NamesDependenciesAsTheEngineDoes) {
  MethodBuildInfoSequenceBuilder registry;
  register_method(registry, TV_DS_METHOD_M, {});
  register_method(registry, TV_DS_METHOD_M_P, {}, TV_DS_METHOD_M);
  auto const& methods = method_registry_finish(registry);
  EXPECT_THAT(methods.at(0).dependencies, testing::IsEmpty());
  EXPECT_THAT(methods.at(1).dependencies, testing::ElementsAre(qbf::ZtId("M")));
}

TEST(Adapters, AcceptAnEmptyFunctionUntilTheMethodIsBuilt) {
  AdaptedRealMethodBuilder const builder({}, DsMethodComposition{TV_DS_METHOD_F});
  EXPECT_THROW(builder(BuildContext(), {}, {}), boost::bad_function_call);
}

}  // namespace
}  // namespace test
