/*
 * Computes the start values of a derived system, its states and its real parameters, from the
 * input of the source system. The states come from a matrix product with freshly computed
 * observables, the parameters from a copy that defaults complete.
 */
#include "dynamic_system/transfer.hpp"

#include <algorithm>
#include <memory>
#include <new>

#include "dynamic_system/messages.hpp"
#include "engine/sparse_product.hpp"

namespace corvanta::compiler::core {
namespace {

struct DestroyRealVector {
  void operator()(QbRealVector* vector) const { qb_destroy_real_vector(vector, qb_default_allocator()); }
};

void require_length(QbRealVector const& vector, std::size_t length, char const* content) {
  if (vector.count < length)
    throw qbf::MessageException(ds::DerivedVectorTooShort(content, vector.count, length));
}

}  // namespace

void expand_outputs(ExpandData const& data, TvDynamicSystem const& record, TvDynamicSystemInput const& input,
                    QbRealVector& result) {
  // Checked before the first write, so that a short vector is left untouched.
  require_length(result, data.matrix.rows(), "states of the derived system");

  std::unique_ptr<QbRealVector, DestroyRealVector> const observables(static_cast<QbRealVector*>(
      record.allocators[TV_DS_METHOD_OBS_EXPAND](&record, qb_default_allocator())));
  if (!observables) throw std::bad_alloc();
  record.methods[TV_DS_METHOD_OBS_EXPAND](&record, &input, observables.get());

  qm_rv_equals_zero(&result);
  // A view of the first `rows` elements of `result`. The product and the offsets are both added to
  // what is there, so the zeroing above must come first; it also settles the elements beyond the
  // view.
  QbRealVector states{data.matrix.rows(), result.data};
  // The C record cannot say that its elements are only read.
  QbRealVector const offsets{data.offsets.size(), const_cast<double*>(data.offsets.data())};
  qm_rv_plusequals_sm_times_rv(&states, data.matrix, observables.get());
  qm_rv_plusequals_rv(&states, &offsets);
}

void fill_values(ExpandData const& data, TvDynamicSystemInput const& input, QbRealVector& target) {
  TvInputVector const& given = input.vectors[TV_DS_INPUT_REAL_PARAMETERS];
  require_length(target, given.count, "real parameters of the derived system");
  // The loop below reads `defaults` up to `target.count`. With 2 given values and 3 defaults, a
  // target of 4 throws, while a target of 3 takes two given values and `defaults[2]`. A target no
  // longer than the input needs no defaults.
  if (target.count > std::max(given.count, data.defaults.size())) {
    throw qbf::MessageException(ds::TooFewDefaults(target.count, given.count, data.defaults.size()));
  }
  std::copy_n(static_cast<double const*>(given.data), given.count, target.data);
  for (std::size_t k = given.count; k < target.count; ++k) target.data[k] = data.defaults[k];
}

}  // namespace corvanta::compiler::core
