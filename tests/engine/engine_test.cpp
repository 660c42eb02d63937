#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/dynamic_system.h"
#include "engine/method_name.hpp"
#include "engine/sparse_product.hpp"
#include "support/errors.hpp"

extern "C" size_t c_size_of_dynamic_system(void);

namespace torvik_engine {
namespace {

using testing::Each;
using testing::ElementsAre;

template <class T>
std::vector<T> elements(T const* data, std::size_t count) {
  return std::vector<T>(data, data + count);
}

TEST(Engine, CAndCppAgreeOnTheRecord) { EXPECT_EQ(c_size_of_dynamic_system(), sizeof(TvDynamicSystem)); }

TEST(Engine, MethodsKeepTheirNumbersAndForms) {
  auto const& names = DynamicSystemMethodName::get();
  std::set<int> const patterns{0,  3,  5,  7,  9,  11, 13, 15, 17,  25,  27,  29,  31,
                               33, 35, 37, 38, 39, 44, 51, 53, 54,  55,  57,  59,  61,
                               62, 63, 64, 66, 68, 70, 96, 98, 100, 114, 115, 116, 117};
  for (int i = 0; i < TV_DS_NUM_METHODS; ++i) {
    auto const id = static_cast<TvDsMethodIdTag>(i);
    EXPECT_EQ(names.getDsId(names.getName(id)), id);
    EXPECT_EQ(is_pattern_method(id), patterns.contains(i)) << i;
    EXPECT_EQ(names.getName(id).ends_with("_P"), patterns.contains(i)) << i;
  }
  for (auto const& [name, id] : {std::pair{"M", 1},
                                 {"VMM", 2},
                                 {"A", 14},
                                 {"B", 16},
                                 {"C", 18},
                                 {"F", 19},
                                 {"SLF", 23},
                                 {"DXF", 26},
                                 {"DUF", 28},
                                 {"Y", 65},
                                 {"DXY", 67},
                                 {"DUY", 69},
                                 {"MODE", 72},
                                 {"LV", 120},
                                 {"SLV", 121},
                                 {"NLDV", 122}}) {
    EXPECT_EQ(names.getDsId(name), id) << name;
  }
  EXPECT_THAT(test::error_text([&] { names.getDsId("DXG"); }), testing::HasSubstr("'DXG'"));
}

/// Counts what is outstanding, and hands out memory that is not zero.
struct CountingAllocator : QbAllocator {
  CountingAllocator() {
    allocate = [](QbAllocator* self, std::size_t bytes) {
      ++static_cast<CountingAllocator*>(self)->blocks;
      return std::memset(std::malloc(bytes), 0x55, bytes);
    };
    deallocate = [](QbAllocator* self, void* memory) {
      --static_cast<CountingAllocator*>(self)->blocks;
      std::free(memory);
    };
  }
  int blocks = 0;
};

TEST(Engine, ContainersStartAsZerosAndReturnToTheirAllocator) {
  CountingAllocator allocator;
  QbRealVector* const reals = qb_create_real_vector(2, &allocator);
  QbIntVector* const integers = qb_create_int_vector(0, &allocator);
  QbBoolVector* const flags = qb_create_bool_vector(3, &allocator);
  QbSparsityPattern* const pattern = qb_create_sparsity_pattern(3, 5, 2, &allocator);
  EXPECT_THAT(elements(reals->data, reals->count), ElementsAre(0, 0));
  EXPECT_EQ(integers->count, 0U);
  EXPECT_THAT(elements(flags->data, flags->count), ElementsAre(false, false, false));
  EXPECT_EQ(std::pair(pattern->numRows, pattern->numColumns), std::pair(5UL, 2UL));
  std::fill_n(pattern->jc, 3, 7);
  EXPECT_THAT(elements(pattern->ir, 3), Each(0));

  EXPECT_EQ(qb_create_real_vector(SIZE_MAX / 4, &allocator), nullptr);
  EXPECT_EQ(qb_create_sparsity_pattern(1, 0, SIZE_MAX, &allocator), nullptr);
  qb_destroy_real_vector(nullptr, &allocator);
  qb_destroy_real_vector(reals, &allocator);
  qb_destroy_int_vector(integers, &allocator);
  qb_destroy_bool_vector(flags, &allocator);
  qb_destroy_sparsity_pattern(pattern, &allocator);
  EXPECT_EQ(allocator.blocks, 0);
}

TEST(Engine, AppliesAnAffineMap) {
  math::core::SparseMatrixBuilder build;
  build(2, 3);
  build(1, 2, 4.0);
  build(1, 0, 2.0);
  build(0, 0, 1.0);
  build(1, 2, 1.0);
  EXPECT_THROW(build(2, 0, 1.0), std::out_of_range);
  math::core::SparseMatrix const matrix = build.finish();
  EXPECT_THAT(matrix.jc(), ElementsAre(0, 2, 2, 3));
  EXPECT_THAT(matrix.ir(), ElementsAre(0, 1, 1));

  double x[]{1, 10, 100}, b[]{0.5, 0.25}, y[]{9, 9};
  QbRealVector const factor{3, x}, offset{2, b};
  QbRealVector result{2, y};
  qm_rv_equals_zero(&result);
  qm_rv_plusequals_sm_times_rv(&result, matrix, &factor);
  qm_rv_plusequals_rv(&result, &offset);
  EXPECT_THAT(y, ElementsAre(1.5, 502.25));
}

}  // namespace
}  // namespace torvik_engine
