#include "qbf/sequence_map.hpp"

#include <exception>
#include <stdexcept>

#include <boost/throw_exception.hpp>

namespace qbf {

namespace {

std::out_of_range missing_key() { return std::out_of_range("Unable to find key in unordered_map."); }

/// `std::throw_with_nested` would wrap the lookup's error in a class of its own, which lacks
/// `boost::exception`; this one is wrapped as every other failed lookup's.
class MissingKeyWithCause : public std::out_of_range, public std::nested_exception {
 public:
  MissingKeyWithCause() : std::out_of_range(missing_key()) {}
};

}  // namespace

void throw_missing_key() { boost::throw_exception(missing_key()); }

void throw_missing_key_with_cause() { boost::throw_exception(MissingKeyWithCause()); }

}  // namespace qbf
