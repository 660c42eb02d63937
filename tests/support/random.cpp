/*
 * Turns a 64-bit draw into a double by plain arithmetic, without a library distribution, whose
 * algorithm the standard leaves open.
 */
#include "support/random.hpp"

namespace test {

// The shift leaves 53 bits, which a double holds exactly, so the fraction stays below 1.
double Random::between(double low, double high) {
  return low + (high - low) * static_cast<double>(engine_() >> 11) * 0x1p-53;
}

}  // namespace test
