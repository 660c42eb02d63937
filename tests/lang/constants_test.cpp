#include <cmath>

#include <gmock/gmock.h>

#include "lang/kernels.hpp"
#include "lang/operators.hpp"
#include "support/errors.hpp"

namespace lang::core {
namespace {

using op::Id;
using testing::DoubleNear;
using testing::HasSubstr;
using testing::Pointwise;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Constant, IsEqualByTypeShapeAndBits) {
  std::vector<Constant> const distinct{0.0,
                                       -0.0,
                                       nan,
                                       0,
                                       0UL,
                                       false,
                                       make_matrix(1, 1, {0}),
                                       make_matrix(1, 2, {0, 0}),
                                       make_matrix(2, 1, {0, 0}),
                                       make_matrix(0, 1, {}),
                                       Tuple{{0.0}},
                                       Tuple{{0}}};
  for (Constant const& a : distinct) {
    for (Constant const& b : distinct) EXPECT_EQ(a == b, &a == &b) << a << " and " << b;
  }
  EXPECT_EQ(hash_value(make_matrix(2, 1, {1, nan})), hash_value(make_matrix(2, 1, {1, nan})));
}

TEST(Constant, StreamsAsTheNumericLanguageReadsIt) {
  Constant const all =
      Tuple{{true, -3, 3UL, 0.5, Array<unsigned long>({1, 2}), make_matrix(1, 2, {inf, 1e-9})}};
  EXPECT_EQ(qbf::to_text(all), "{true, -3, 3u, 0.5, reshape([1u, 2u], 2, 1), reshape([Inf, 1e-09], 1, 2)}");
}

TEST(ArraySize, DropsTrailingOnesAndRefusesWhatCannotBeIndexed) {
  ArraySize const size{2, 3, 4, 1};
  EXPECT_EQ(size.size(), 3U);
  EXPECT_EQ(size.n(), 12U);
  EXPECT_EQ(ArraySize{5}.size(), 2U);
  EXPECT_THROW((ArraySize{1U << 16, 1U << 16}), qbf::MessageException);
  EXPECT_THROW(size.with(5, 2), qbf::MessageException);
}

TEST(Operators, GiveTheValuesWorkedOutByHand) {
  struct Case {
    Id id;
    std::vector<Constant> operands;
    Constant expected;
  };
  Constant const a = make_matrix(2, 3, {1, 2, 3, 4, 5, 6});
  for (Case const& c : std::vector<Case>{
           {Id::sum, {INT32_MAX, 5, -1}, INT32_MAX - 1},
           {Id::difference, {2UL, 5UL}, 0UL},
           {Id::product, {4000000000UL, 4000000000UL}, 4294967295UL},
           {Id::negation, {INT32_MIN}, INT32_MAX},
           {Id::quotient, {-7, 2}, -4},
           {Id::quotient, {-1, 0}, INT32_MIN},
           {Id::quotient, {0, 0}, 0},
           {Id::modulus, {-1.0, 3.0}, 2.0},
           {Id::modulus, {1, -3}, -2},
           {Id::modulus, {5, 0}, 5},
           {Id::power, {2, 40}, INT32_MAX},
           {Id::round, {-2.5}, -3.0},
           {Id::sign, {-0.0}, -0.0},
           {Id::min, {nan, 1.0}, 1.0},
           {Id::max, {1.0, nan}, 1.0},
           {Id::notEqual, {nan, nan}, true},
           {Id::logicalOr, {false, false, true}, true},
           {Id::less, {make_matrix(1, 1, {2}), make_matrix(2, 1, {1, 3})}, Array<bool>({false, true})},
           {Id::product, {2.0, make_matrix(0, 3, {})}, make_matrix(0, 3, {})},
           {Id::transpose, {a}, make_matrix(3, 2, {1, 3, 5, 2, 4, 6})},
           {Id::matrixProduct,
            {a, make_matrix(3, 2, {1, 0, -1, 0, 1, 1})},
            make_matrix(2, 2, {-4, -4, 8, 10})},
           {Id::inverse, {4.0}, 0.25},
           {Id::inverse, {make_matrix(2, 2, {0, 2, 4, 8})}, make_matrix(2, 2, {-1, 0.25, 0.5, 0})}}) {
    EXPECT_EQ(apply(c.id, std::span(c.operands)), c.expected) << c.id << ' ' << c.operands.front();
  }
}

TEST(Operators, RefuseOperandsThatDoNotFit) {
  EXPECT_THAT(test::error_text([] {
                apply(Id::sum, make_matrix(2, 1, {1, 2}), make_matrix(1, 2, {1, 2}));
              }),
              HasSubstr("'plus' cannot take operands of the types {double[2x1], double[1x2]}"));
  EXPECT_THROW(apply(Id::sum, 1, 1.0), qbf::MessageException);
  EXPECT_THROW(apply(Id::atan2, 1, 1), qbf::MessageException);
  EXPECT_THROW(apply(Id::sin, 1.0, 1.0), InvalidOpArity);
}

TEST(Operators, PseudoInverseServesTallWideAndDeficientMatrices) {
  auto const inverse = [](Constant const& a) { return elements_of(apply(Id::inverse, std::span(&a, 1))); };
  // By (A'A)^-1 A' for the first two; a matrix of rank one gives its transpose over its sum of squares.
  EXPECT_THAT(inverse(make_matrix(3, 2, {1, 3, 5, 2, 4, 6})),
              Pointwise(DoubleNear(1e-13), {-4.0 / 3, 13.0 / 12, -1.0 / 3, 1.0 / 3, 2.0 / 3, -5.0 / 12}));
  EXPECT_THAT(inverse(make_matrix(2, 3, {1, 2, 3, 4, 5, 6})),
              Pointwise(DoubleNear(1e-13), {-4.0 / 3, -1.0 / 3, 2.0 / 3, 13.0 / 12, 1.0 / 3, -5.0 / 12}));
  EXPECT_THAT(inverse(make_matrix(3, 2, {1, 2, 0, 3, 6, 0})),
              Pointwise(DoubleNear(1e-15), {0.02, 0.06, 0.04, 0.12, 0.0, 0.0}));
}

TEST(Lookup, IsLinearBetweenAndBeyondTheGridPoints) {
  double const grid[] = {0, 1, 3};
  double const values[] = {10, 20, 0, 11, 22, 4};
  for (auto const [query, value, slope] :
       {std::array{-1.0, 0.0, 10.0}, {0.5, 15, 10}, {1, 20, -10}, {4, -10, -10}}) {
    EXPECT_EQ(lookup({grid, 3, query, false}, values), value) << query;
    EXPECT_EQ(lookup({grid, 3, query, true}, values), slope) << query;
  }
  EXPECT_EQ(lookup({grid, 3, 2, false}, {grid, 2, 0.5, false}, values), 11.5);
  EXPECT_EQ(lookup({grid, 3, 2, false}, {grid, 2, 0.5, true}, values), 3);
}

}  // namespace
}  // namespace lang::core
