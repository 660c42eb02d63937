#pragma once

#include <exception>
#include <string>

#include <gmock/gmock.h>

namespace test {

/// The `what()` of the `E` that `action` throws, for a check such as `HasSubstr`; other exceptions pass.
template <class E = std::exception, class Action>
std::string error_text(Action action) {
  try {
    action();
  } catch (E const& error) {
    return error.what();
  }
  return "(nothing was thrown)";
}

}  // namespace test
