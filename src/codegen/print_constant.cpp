#include "codegen/printers.hpp"
#include "qbf/float_text.hpp"
#include "qbf/text.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::Array;
using lang::core::Constant;

/// The language has no suffix for unsigned numbers.
std::string format_unsigned(unsigned long value) { return std::to_string(value); }

template <class T>
std::string print_array(Array<T> const& array, std::string (*format)(T)) {
  std::string elements;
  for (T const element : array) elements += (elements.empty() ? "" : ", ") + format(element);
  return reshaped("[" + elements + "]", array.size());
}

}  // namespace

std::string format_double(double value) {
  XanopFltToAscii formatter;
  formatter.setTarget(XNQP_Flt2Ascii::TargetEnum::zentak);
  char buffer[XanopFltToAscii::bufferSize];
  formatter.writeDoubleFlt(buffer, value);
  return buffer;
}

std::string print_constant(Constant const& constant) {
  using enum lang::core::ConstantKind;
  switch (constant.id()) {
    case uint32: return "(" + format_unsigned(constant.get<unsigned long>()) + ")";
    case real: return "(" + format_double(constant.get<double>()) + ")";
    case uint32Array: return print_array(constant.get<Array<unsigned long>>(), format_unsigned);
    case realArray: return print_array(constant.get<Array<double>>(), format_double);
    default: return "(" + qbf::to_text(constant) + ")";
  }
}

std::string reshaped(std::string const& text, lang::core::ArraySize const& size) {
  return "reshape(" + text + ", " + std::to_string(size.m()) + ", " + std::to_string(size.n()) + ")";
}

}  // namespace corvanta::compiler::core
