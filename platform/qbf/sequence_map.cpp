#include "qbf/sequence_map.hpp"

#include <stdexcept>

#include <boost/throw_exception.hpp>

namespace qbf {

void throw_missing_key() {
  boost::throw_exception(std::out_of_range("Unable to find key in unordered_map."));
}

}  // namespace qbf
