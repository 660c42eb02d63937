#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "engine/layout_check.h"

/* The plain vectors and patterns that the engine and a dynamic system hand each other. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QbAllocatorTag QbAllocator;

/** A source of memory. To give one state of its own, make it the first member of a larger record. */
struct QbAllocatorTag {
  /** At least one byte, aligned as malloc aligns; or null. */
  void* (*allocate)(QbAllocator* self, size_t bytes);
  /** Takes back what allocate gave. */
  void (*deallocate)(QbAllocator* self, void* memory);
};

/** A vector of double. */
typedef struct QbRealVectorTag {
  size_t count; /**< The number of elements. */
  double* data; /**< The elements. */
} QbRealVector;

/** A vector of int32_t. */
typedef struct QbIntVectorTag {
  size_t count;  /**< The number of elements. */
  int32_t* data; /**< The elements. */
} QbIntVector;

/** A vector of bool. */
typedef struct QbBoolVectorTag {
  size_t count; /**< The number of elements. */
  bool* data;   /**< The elements. */
} QbBoolVector;

/** The places of the stored entries of a matrix, column by column. */
typedef struct QbSparsityPatternTag {
  size_t numColumns; /**< The columns of the matrix. */
  size_t numRows;    /**< The rows of the matrix. */
  int32_t* jc;       /**< Where each column starts among the entries, and then their number. */
  int32_t* ir;       /**< The row of each entry, from 0; ascending within a column. */
} QbSparsityPattern;

/** The allocator over malloc and free. */
QbAllocator* qb_default_allocator(void);

/* These give an object filled with zeros, or null if there is no memory for it. */
QbRealVector* qb_create_real_vector(size_t count, QbAllocator* allocator);
QbIntVector* qb_create_int_vector(size_t count, QbAllocator* allocator);
QbBoolVector* qb_create_bool_vector(size_t count, QbAllocator* allocator);
QbSparsityPattern* qb_create_sparsity_pattern(size_t numEntries, size_t numRows, size_t numColumns,
                                              QbAllocator* allocator);

/* These take null, or what the same allocator created. */
void qb_destroy_real_vector(QbRealVector* vector, QbAllocator* allocator);
void qb_destroy_int_vector(QbIntVector* vector, QbAllocator* allocator);
void qb_destroy_bool_vector(QbBoolVector* vector, QbAllocator* allocator);
void qb_destroy_sparsity_pattern(QbSparsityPattern* pattern, QbAllocator* allocator);

/* Arithmetic in place. The sizes must fit; they are not checked. */

/** result = 0 */
void qm_rv_equals_zero(QbRealVector* result);
/** result += vector */
void qm_rv_plusequals_rv(QbRealVector* result, QbRealVector const* vector);
/** result += S * vector, where S has the given pattern and stored entries. */
void qm_rv_plusequals_sm_times_rv(QbRealVector* result, QbSparsityPattern const* pattern,
                                  QbRealVector const* entries, QbRealVector const* vector);

#ifdef __cplusplus
}
#endif

TV_CHECK_SIZE(QbRealVector, 16);
TV_CHECK_OFFSET(QbRealVector, count, 0);
TV_CHECK_OFFSET(QbRealVector, data, 8);

TV_CHECK_SIZE(QbIntVector, 16);
TV_CHECK_OFFSET(QbIntVector, count, 0);
TV_CHECK_OFFSET(QbIntVector, data, 8);

TV_CHECK_SIZE(QbBoolVector, 16);
TV_CHECK_OFFSET(QbBoolVector, count, 0);
TV_CHECK_OFFSET(QbBoolVector, data, 8);

TV_CHECK_SIZE(QbSparsityPattern, 32);
TV_CHECK_OFFSET(QbSparsityPattern, numColumns, 0);
TV_CHECK_OFFSET(QbSparsityPattern, numRows, 8);
TV_CHECK_OFFSET(QbSparsityPattern, jc, 16);
TV_CHECK_OFFSET(QbSparsityPattern, ir, 24);
