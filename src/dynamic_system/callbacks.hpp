#pragma once

namespace corvanta::compiler::core {

struct Wrapper;

/// Points the record of `block` back at it, and gives it every function but the methods and their allocators.
void install_callbacks(Wrapper& block);

}  // namespace corvanta::compiler::core
