#pragma once

#include <vector>

#include <boost/variant/variant.hpp>

#include "engine/inputs.h"
#include "method/types.hpp"
#include "mf/typing.hpp"

namespace corvanta::compiler::core {

/// The positions from `start` up to `stop`, counted from 0.
struct ArrayRange {
  std::size_t start = 0;
  std::size_t stop = 0;
};

struct ScalarRange {
  std::size_t index = 0;
};

/// Where a value lies in its input.
using IndexRange = boost::variant<ArrayRange, ScalarRange>;

/// The first position of `range`, and the one after its last.
std::pair<std::size_t, std::size_t> span(IndexRange const& range);

/// The layout of one input of a system, without its subsystem instances. Copies share it.
class InputInfo {
 public:
  /// The number of elements.
  std::size_t size() const { return size_; }
  /// The values in their order. Time has the one pair of `mf::core::Time`, and the start time has none.
  VarSizePairs const& pairs() const { return pairs_; }

  /// Throws `std::out_of_range` for a value that this input does not hold.
  IndexRange const& range(mf::core::GeneralValuePath const& path) const { return ranges_.at(path); }

 private:
  friend std::vector<InputInfo> make_input_info(mf::core::Values const&, mf::core::ExpressionType const&);
  void append(ValuePath const& path, lang::core::Type const& type);

  std::size_t size_ = 0;
  VarSizePairs pairs_;
  qbf::SequenceMap<mf::core::GeneralValuePath, IndexRange> ranges_;
};

/// The layout of every input, by id. Throws a `ModelError` that names a value of an input which is a tuple.
std::vector<InputInfo> make_input_info(mf::core::Values const& values, mf::core::ExpressionType const& types);

/// The input that holds a value of a kind and a ground type.
/// Throws `std::logic_error` for a constant, an intermediate and a `Discrete`, which no input holds.
TvDynamicSystemInputIdTag input_id(mf::core::ValueKind kind, lang::core::type::Id groundType);
/// Whether the elements of an input are doubles; otherwise they are 32-bit integers.
bool is_real_input(TvDynamicSystemInputIdTag id);

/// Whether the input is the time or the start time, which all systems of a bundle share.
constexpr bool is_T_or_S(TvDynamicSystemInputIdTag id) {
  return id == TV_DS_INPUT_TIME || id == TV_DS_INPUT_START_TIME;
}

/// Sets the first `TV_DS_NUM_INPUTS` arguments of a compiled method: each is the address of an input's
/// elements.
inline void fill_const_value(void const** arguments, TvDynamicSystemInputTag const& input) {
  for (int id = 0; id < TV_DS_NUM_INPUTS; ++id) arguments[id] = input.vectors[id].data;
}

}  // namespace corvanta::compiler::core
