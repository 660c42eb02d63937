/*
 * Formats doubles into a fixed buffer, respelling non-finite values for the C target.
 */
#include "qbf/float_text.hpp"

#include <cmath>

#include "qbf/text.hpp"

void XanopFltToAscii::writeDoubleFlt(char (&buffer)[bufferSize], double value) const {
  std::string text = qbf::number_text(value);
  if (target_ == XNQP_Flt2Ascii::TargetEnum::c && !std::isfinite(value)) {
    text = std::isnan(value) ? "NAN" : value > 0 ? "INFINITY" : "-INFINITY";
  }
  // `copy` returns the count written, at most 255, so the NUL fits.
  buffer[text.copy(buffer, bufferSize - 1)] = '\0';
}
