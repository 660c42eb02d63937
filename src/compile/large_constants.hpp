#pragma once

#include "lang/constant.hpp"

namespace corvanta::compiler::core {

/// The first element of an array, valid as long as any copy of it lives. Throws `qbf::UnexpectedIndex` for
/// any other constant.
void const* element_data(lang::core::Constant const& array);

}  // namespace corvanta::compiler::core
