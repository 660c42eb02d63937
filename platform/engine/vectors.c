#include "engine/vectors.h"

#include <stdlib.h>
#include <string.h>

static void* heap_allocate(QbAllocator* self, size_t bytes) {
  (void)self;
  return malloc(bytes);
}

static void heap_deallocate(QbAllocator* self, void* memory) {
  (void)self;
  free(memory);
}

QbAllocator* qb_default_allocator(void) {
  static QbAllocator heap = {heap_allocate, heap_deallocate};
  return &heap;
}

/* An object and its elements are one block, so that creating it cannot fail halfway. */
static void* create(size_t headerSize, size_t count, size_t elementSize, QbAllocator* allocator) {
  if (count > (SIZE_MAX - headerSize) / elementSize) return NULL;
  size_t const bytes = headerSize + count * elementSize;
  void* const memory = allocator->allocate(allocator, bytes);
  return memory ? memset(memory, 0, bytes) : NULL;
}

static void destroy(void* object, QbAllocator* allocator) {
  if (object) allocator->deallocate(allocator, object);
}

QbRealVector* qb_create_real_vector(size_t count, QbAllocator* allocator) {
  QbRealVector* const vector = create(sizeof *vector, count, sizeof(double), allocator);
  if (vector) *vector = (QbRealVector){count, (double*)(vector + 1)};
  return vector;
}

QbIntVector* qb_create_int_vector(size_t count, QbAllocator* allocator) {
  QbIntVector* const vector = create(sizeof *vector, count, sizeof(int32_t), allocator);
  if (vector) *vector = (QbIntVector){count, (int32_t*)(vector + 1)};
  return vector;
}

QbBoolVector* qb_create_bool_vector(size_t count, QbAllocator* allocator) {
  QbBoolVector* const vector = create(sizeof *vector, count, sizeof(bool), allocator);
  if (vector) *vector = (QbBoolVector){count, (bool*)(vector + 1)};
  return vector;
}

QbSparsityPattern* qb_create_sparsity_pattern(size_t numEntries, size_t numRows, size_t numColumns,
                                              QbAllocator* allocator) {
  if (numEntries > INT32_MAX || numColumns > INT32_MAX) return NULL;
  QbSparsityPattern* const pattern =
      create(sizeof *pattern, numColumns + 1 + numEntries, sizeof(int32_t), allocator);
  if (!pattern) return NULL;
  int32_t* const jc = (int32_t*)(pattern + 1);
  *pattern = (QbSparsityPattern){numColumns, numRows, jc, jc + numColumns + 1};
  return pattern;
}

void qb_destroy_real_vector(QbRealVector* vector, QbAllocator* allocator) { destroy(vector, allocator); }
void qb_destroy_int_vector(QbIntVector* vector, QbAllocator* allocator) { destroy(vector, allocator); }
void qb_destroy_bool_vector(QbBoolVector* vector, QbAllocator* allocator) { destroy(vector, allocator); }
void qb_destroy_sparsity_pattern(QbSparsityPattern* pattern, QbAllocator* allocator) {
  destroy(pattern, allocator);
}

void qm_rv_equals_zero(QbRealVector* result) {
  for (size_t i = 0; i < result->count; ++i) result->data[i] = 0;
}

void qm_rv_plusequals_rv(QbRealVector* result, QbRealVector const* vector) {
  for (size_t i = 0; i < vector->count; ++i) result->data[i] += vector->data[i];
}

void qm_rv_plusequals_sm_times_rv(QbRealVector* result, QbSparsityPattern const* pattern,
                                  QbRealVector const* entries, QbRealVector const* vector) {
  for (size_t column = 0; column < pattern->numColumns; ++column) {
    for (int32_t k = pattern->jc[column]; k < pattern->jc[column + 1]; ++k) {
      result->data[pattern->ir[k]] += entries->data[k] * vector->data[column];
    }
  }
}
