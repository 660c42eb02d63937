#pragma once

#include <stddef.h>

#include "engine/layout_check.h"
#include "engine/vectors.h"

/** The vectors from which methods compute, each with the type of its elements and its length. A length is
 * a field of TvCounts, except for four inputs: the time and the start time have one element, the unused
 * input none, and TV_DS_INPUT_INPUTS the sum of rows * cols over the input records.
 *
 * Values lie in the order of their declaration, arrays column by column. In a bundle a system's own come
 * first, then those of each of its instances, depth first; all share the time and the start time. */
typedef enum TvDynamicSystemInputIdTag {
  TV_DS_INPUT_NON_REAL_DISCRETES = 0,  /**< int32; numNonRealDiscreteElements */
  TV_DS_INPUT_MODES = 1,               /**< int32; inputSize1 */
  TV_DS_INPUT_TIME = 2,                /**< double; one element */
  TV_DS_INPUT_INPUTS = 3,              /**< double; no count: rows * cols summed over the input records */
  TV_DS_INPUT_UNUSED = 4,              /**< always empty */
  TV_DS_INPUT_STATES = 5,              /**< double; numVariableElements */
  TV_DS_INPUT_REAL_DISCRETES = 6,      /**< double; numRealDiscreteElements */
  TV_DS_INPUT_SAMPLE_HITS = 7,         /**< int32; inputSize7 */
  TV_DS_INPUT_REAL_CACHES = 8,         /**< double; inputSize8 */
  TV_DS_INPUT_NON_REAL_CACHES = 9,     /**< int32; inputSize9 */
  TV_DS_INPUT_DELAYED = 10,            /**< double; inputSize10 */
  TV_DS_INPUT_START_TIME = 11,         /**< double; one element */
  TV_DS_INPUT_LOGICAL_PARAMETERS = 12, /**< int32; numParameterElements[class], as for the next three */
  TV_DS_INPUT_INTEGER_PARAMETERS = 13, /**< int32 */
  TV_DS_INPUT_INDEX_PARAMETERS = 14,   /**< int32 */
  TV_DS_INPUT_REAL_PARAMETERS = 15,    /**< double */
  TV_DS_INPUT_LOGICAL_DERIVED = 16,    /**< int32; derived parameters, numDerivedParameterElements[class] */
  TV_DS_INPUT_INTEGER_DERIVED = 17,    /**< int32 */
  TV_DS_INPUT_INDEX_DERIVED = 18,      /**< int32 */
  TV_DS_INPUT_REAL_DERIVED = 19        /**< double */
} TvDynamicSystemInputId;

enum { TV_DS_NUM_INPUTS = TV_DS_INPUT_REAL_DERIVED + 1 };

/** One input of a call. Without elements, its data may be null. */
typedef struct TvInputVectorTag {
  size_t count;     /**< The number of elements. */
  void const* data; /**< The elements, of the type that the id tells. */
} TvInputVector;

/** Everything that a method reads. */
typedef struct TvDynamicSystemInputTag {
  TvInputVector vectors[TV_DS_NUM_INPUTS]; /**< By TvDynamicSystemInputId. */
} TvDynamicSystemInput;

/** The run-time parameters of the top system. */
typedef struct TvParameterBundleTag {
  QbIntVector logical; /**< 0 or 1. */
  QbIntVector integer; /**< Signed. */
  QbIntVector index;   /**< Unsigned, in the same 32 bits. */
  QbRealVector real;   /**< Doubles. */
} TvParameterBundle;

TV_CHECK_SIZE(TvInputVector, 16);
TV_CHECK_OFFSET(TvInputVector, count, 0);
TV_CHECK_OFFSET(TvInputVector, data, 8);

TV_CHECK_SIZE(TvDynamicSystemInput, 320);
TV_CHECK_OFFSET(TvDynamicSystemInput, vectors, 0);

TV_CHECK_SIZE(TvParameterBundle, 64);
TV_CHECK_OFFSET(TvParameterBundle, logical, 0);
TV_CHECK_OFFSET(TvParameterBundle, integer, 16);
TV_CHECK_OFFSET(TvParameterBundle, index, 32);
TV_CHECK_OFFSET(TvParameterBundle, real, 48);
