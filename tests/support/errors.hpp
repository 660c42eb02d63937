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

/// The `what()` of the exception nested in the `E` that `action` throws; other exceptions pass.
template <class E, class Action>
std::string nested_error_text(Action action) {
  try {
    action();
  } catch (E const& error) {
    return error_text([&] { std::rethrow_if_nested(error); });
  }
  return "(nothing was thrown)";
}

}  // namespace test
