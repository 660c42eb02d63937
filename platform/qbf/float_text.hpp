#pragma once

#include <cstddef>

namespace XNQP_Flt2Ascii {

/// The language of a generated text. They differ in how they spell what is not finite.
enum class TargetEnum { c = 0, zentak = 4 };

}  // namespace XNQP_Flt2Ascii

/// Writes numbers for generated code, in the fewest digits that read back to the same bits.
class XanopFltToAscii {
 public:
  static constexpr std::size_t bufferSize = 256;

  void setTarget(XNQP_Flt2Ascii::TargetEnum target) { target_ = target; }
  /// Writes `value` and a NUL.
  void writeDoubleFlt(char (&buffer)[bufferSize], double value) const;

 private:
  XNQP_Flt2Ascii::TargetEnum target_ = XNQP_Flt2Ascii::TargetEnum::c;
};
