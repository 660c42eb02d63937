#include <algorithm>

#include "compile/messages.hpp"
#include "corvanta_ds/rtp_map_data.hpp"

namespace corvanta::compiler::core {
namespace {

/// The copying of one class of parameters, whose constants are arrays of `Stored`, between two `Vector`s.
template <class Stored, class Vector>
struct Transfer {
  char const* className;
  RtpIndexMap const& map;
  Vector const& source;
  Vector& destination;

  bool isStraight() const { return map.slices.empty() && map.constants.empty(); }

  /// Throws what `copy` would throw, before anything is written.
  void check() const {
    std::size_t read = isStraight() ? destination.count : 0;
    std::size_t written = 0;
    for (auto const& [slice, starts] : map.slices) {
      read = std::max(read, slice.index() + slice.length());
      written = std::max(written, starts.back() + slice.length());
    }
    for (auto const& [constant, starts] : map.constants) {
      written = std::max(written, starts.back() + element_count(value_type(constant)));
      elements(constant);  // A literal of another ground type than its class is found here.
    }
    require("source", source.count, read);
    require("destination", destination.count, written);
  }

  void require(char const* role, std::size_t count, std::size_t needed) const {
    if (count < needed) {
      throw qbf::MessageException(ds::ParameterVectorTooShort(role, className, count, needed));
    }
  }

  static lang::core::Array<Stored> const& elements(lang::core::Constant const& constant) {
    return constant.template get<lang::core::Array<Stored>>();
  }

  void copy() const {
    if (isStraight()) std::copy_n(source.data, destination.count, destination.data);
    for (auto const& [slice, starts] : map.slices) {
      for (std::size_t const start : starts) {
        std::copy_n(source.data + slice.index(), slice.length(), destination.data + start);
      }
    }
    for (auto const& [constant, starts] : map.constants) {
      auto const& array = elements(constant);
      for (std::size_t const start : starts) std::copy(array.begin(), array.end(), destination.data + start);
    }
  }
};

void check_all_then_copy(auto const&... transfers) {
  (transfers.check(), ...);
  (transfers.copy(), ...);
}

}  // namespace

void RtpMapData::map(TvParameterBundleTag const* bundle, QbIntVectorTag* logical, QbIntVectorTag* integer,
                     QbIntVectorTag* index, QbRealVectorTag* real) const {
  TotalRtpIndexMap const& maps = totalRtpIndexMap_;
  check_all_then_copy(Transfer<double, QbRealVector>{"real", maps.real, bundle->real, *real},
                      Transfer<bool, QbIntVector>{"logical", maps.logical, bundle->logical, *logical},
                      Transfer<unsigned long, QbIntVector>{"index", maps.index, bundle->index, *index},
                      Transfer<int, QbIntVector>{"integer", maps.integer, bundle->integer, *integer});
}

}  // namespace corvanta::compiler::core
