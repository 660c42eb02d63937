#pragma once

#include <cstddef>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "corvanta_ds/export.hpp"
#include "engine/inputs.h"
#include "method/subsystem_info.hpp"
#include "mf/system.hpp"

// The engine supplies the parameters of a bundle's top system in four vectors, one per class: logical,
// integer, index and real. The compiled systems read four flat vectors, in which the top system's parameters
// are followed by those of every instance, depth first. The maps here carry the first onto the second.
namespace corvanta::compiler::core {

/// A slice of one of the top system's parameter vectors. It is one pointer; copies may live on any thread.
class CORVANTA_DS_API TopRtp {
 public:
  /// The `length` elements from position `index` on.
  TopRtp(std::size_t index, std::size_t length);

  /// The position of the first element.
  std::size_t index() const { return body_->index; }
  /// The number of elements.
  std::size_t length() const { return body_->length; }

  /// Slices are equal when they cover the same elements; the hash follows from the two numbers.
  friend bool operator==(TopRtp const& a, TopRtp const& b) {
    return a.index() == b.index() && a.length() == b.length();
  }
  friend std::size_t hash_value(TopRtp const& slice) { return slice.body_->hash; }

 private:
  struct Body : boost::intrusive_ref_counter<Body> {
    Body(std::size_t index, std::size_t length);

    std::size_t length;
    std::size_t index;
    std::size_t hash = 0;
  };
  boost::intrusive_ptr<Body const> body_;
};

/// For each source of numbers, the positions in the flat vector of its class at which they start, ascending.
struct RtpIndexMap {
  boost::unordered_map<TopRtp, std::vector<std::size_t>> slices;  ///< A slice of the top system's vector.
  boost::unordered_map<lang::core::Constant, std::vector<std::size_t>> constants;  ///< All are arrays.
};

/// The maps of the four classes.
struct TotalRtpIndexMap {
  RtpIndexMap real;
  RtpIndexMap logical;
  RtpIndexMap integer;
  RtpIndexMap index;
};

/// Knows where every parameter of a compiled bundle gets its numbers. It may be read from several threads.
class CORVANTA_DS_API RtpMapData {
 public:
  /// What the compiled subsystems read, by subsystem name.
  using SubsystemIoInfos = boost::unordered_map<qbf::BasicZtIdPath<1>, SystemIOInfo>;

  /// The maps of a single system, which copy every class straight through.
  RtpMapData() = default;

  /// The maps of `bundle`, whose systems were compiled to the given inputs.
  ///
  /// Every parameter of an instance needs an argument, or `std::out_of_range` is thrown, with a nested
  /// `qbf::MessageException` that names the instance and the parameter (`std::rethrow_if_nested` throws it).
  /// An argument is a literal constant, or a parameter of the system that holds the instance, under any tags,
  /// `ToArray` and `Reshape`. A `qbf::MessageException` names the instance and the argument if that
  /// - is any other expression of one value,
  /// - is a parameter of another ground type,
  /// - has another number of elements than the parameter that it sets, or sets none.
  ///
  /// An expression of no value or of several raises `qbf::BadGet`; a subsystem that is unknown or contains
  /// itself, what `find_systembundle_rtps` throws.
  RtpMapData(mf::core::SystemBundle const& bundle, SystemIOInfo const& topIoInfo,
             SubsystemIoInfos const& subsystemIoInfos);

  /// Computes the maps anew from what the constructor was given.
  TotalRtpIndexMap systemBundleTotalRtpIndexMap() const;
  /// The maps that `map` applies.
  TotalRtpIndexMap const& totalRtpIndexMap() const { return totalRtpIndexMap_; }

  /// Fills the four flat vectors from the top system's values in `bundle`, and allocates nothing. A class
  /// whose map is empty gets as many values as its flat vector holds, straight through.
  ///
  /// If any vector is too short, throws a `qbf::MessageException` and has written nothing. A constant of
  /// another ground type than the parameter that it sets raises `std::bad_variant_access`.
  void map(TvParameterBundleTag const* bundle, QbIntVectorTag* logical, QbIntVectorTag* integer,
           QbIntVectorTag* index, QbRealVectorTag* real) const;

 private:
  mf::core::SystemBundle bundle_;
  SystemIOInfo topIoInfo_;
  SubsystemIoInfos subsystemIoInfos_;
  TotalRtpIndexMap totalRtpIndexMap_;
};

}  // namespace corvanta::compiler::core
