#pragma once

#include "engine/vectors.h"
#include "math/sparse_matrix.hpp"

/// result += matrix * vector. The sizes must fit; they are not checked.
inline void qm_rv_plusequals_sm_times_rv(QbRealVector* result, math::core::SparseMatrix const& matrix,
                                         QbRealVector const* vector) {
  // The C records cannot say that their elements are only read.
  QbSparsityPattern const pattern{matrix.columns(), matrix.rows(), const_cast<int32_t*>(matrix.jc().data()),
                                  const_cast<int32_t*>(matrix.ir().data())};
  QbRealVector const entries{matrix.values().size(), const_cast<double*>(matrix.values().data())};
  qm_rv_plusequals_sm_times_rv(result, &pattern, &entries, vector);
}
