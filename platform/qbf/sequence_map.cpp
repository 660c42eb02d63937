#include "qbf/sequence_map.hpp"

#include <stdexcept>

#include <boost/throw_exception.hpp>

namespace qbf {

std::out_of_range missing_key() { return std::out_of_range("Unable to find key in unordered_map."); }

void throw_missing_key() { boost::throw_exception(missing_key()); }

}  // namespace qbf
