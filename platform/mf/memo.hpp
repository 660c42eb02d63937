#pragma once

#include <memory>

namespace mf::core {

/// What a function object remembers between its calls. A copy of the object starts with nothing, so that
/// copies can serve different threads, and a `T` may refer to the object that made it.
template <class T>
class Memo {
 public:
  Memo() = default;
  Memo(Memo const&) {}
  Memo& operator=(Memo const&) {
    forget();
    return *this;
  }

  /// The `T`, made from `arguments` on first use.
  template <class... Arguments>
  T& get(Arguments const&... arguments) const {
    if (!held_) held_ = std::make_shared<T>(arguments...);
    return *held_;
  }
  void forget() { held_.reset(); }

 private:
  mutable std::shared_ptr<T> held_;  // Shared only so that `T` may be incomplete.
};

}  // namespace mf::core
