#include "method/input_info.hpp"

#include <boost/variant/get.hpp>

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::ValueKind;

bool is_held_in_input(ValueKind kind) {
  return kind != ValueKind::constant && kind != ValueKind::intermediate && kind != ValueKind::discrete;
}

/// The input of a parameter class, among the four that start with `logical`.
TvDynamicSystemInputIdTag of_class(TvDynamicSystemInputIdTag logical, lang::core::type::Id groundType) {
  return static_cast<TvDynamicSystemInputIdTag>(logical + static_cast<int>(groundType));
}

[[noreturn]] void throw_tuple(ValuePath const& path, mf::core::Value const& value,
                              lang::core::Type const& type) {
  mf::core::ModelError error(mf::core::messages::WrongType("The value", path, type, "a scalar or an array"));
  if (auto const origin = origin_of(value)) error.locate(*origin);
  throw error;
}

}  // namespace

std::pair<std::size_t, std::size_t> span(IndexRange const& range) {
  if (auto const* const array = boost::get<ArrayRange>(&range)) return {array->start, array->stop};
  std::size_t const index = boost::get<ScalarRange>(range).index;
  return {index, index + 1};
}

void InputInfo::append(ValuePath const& path, lang::core::Type const& type) {
  std::size_t const count = element_count(type);
  ranges_.insert({path, type.isScalar() ? IndexRange(ScalarRange{size_}) : ArrayRange{size_, size_ + count}});
  pairs_.push_back({mf::core::Var(path), count});
  size_ += count;
}

std::vector<InputInfo> make_input_info(mf::core::Values const& values,
                                       mf::core::ExpressionType const& types) {
  static mf::core::Var const time = mf::core::Time();
  std::vector<InputInfo> infos(TV_DS_NUM_INPUTS);
  infos[TV_DS_INPUT_TIME].size_ = 1;
  infos[TV_DS_INPUT_TIME].pairs_.push_back({time, 1});
  infos[TV_DS_INPUT_START_TIME].size_ = 1;
  for (auto const& [path, value] : values) {
    if (!is_held_in_input(value.id())) continue;
    lang::core::Type const type = types.symbolTypeFcn()(path);
    if (type.isTuple()) throw_tuple(path, value, type);
    infos[input_id(value.id(), type.base())].append(path, type);
  }
  return infos;
}

TvDynamicSystemInputIdTag input_id(ValueKind kind, lang::core::type::Id groundType) {
  bool const isReal = groundType == lang::core::type::Id::real;
  switch (kind) {
    case ValueKind::parameter: return of_class(TV_DS_INPUT_LOGICAL_PARAMETERS, groundType);
    case ValueKind::derivedParameter: return of_class(TV_DS_INPUT_LOGICAL_DERIVED, groundType);
    case ValueKind::continuous: return TV_DS_INPUT_STATES;
    case ValueKind::input: return TV_DS_INPUT_INPUTS;
    case ValueKind::mode: return TV_DS_INPUT_MODES;
    case ValueKind::delayed: return TV_DS_INPUT_DELAYED;
    case ValueKind::discreteExplicit:
      return isReal ? TV_DS_INPUT_REAL_DISCRETES : TV_DS_INPUT_NON_REAL_DISCRETES;
    case ValueKind::cache: return isReal ? TV_DS_INPUT_REAL_CACHES : TV_DS_INPUT_NON_REAL_CACHES;
    case ValueKind::sampleHit: return TV_DS_INPUT_SAMPLE_HITS;
    default: qbf::throw_invalid_visit();
  }
}

bool is_real_input(TvDynamicSystemInputIdTag id) {
  switch (id) {
    case TV_DS_INPUT_TIME:
    case TV_DS_INPUT_INPUTS:
    case TV_DS_INPUT_STATES:
    case TV_DS_INPUT_REAL_DISCRETES:
    case TV_DS_INPUT_REAL_CACHES:
    case TV_DS_INPUT_DELAYED:
    case TV_DS_INPUT_START_TIME:
    case TV_DS_INPUT_REAL_PARAMETERS:
    case TV_DS_INPUT_REAL_DERIVED: return true;
    default: return false;
  }
}

}  // namespace corvanta::compiler::core
