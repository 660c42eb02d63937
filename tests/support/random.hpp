#pragma once

#include <cstdint>
#include <random>

namespace test {

/// Random choices that replay from a seed, on every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  /// One of 0 to `count - 1`.
  std::size_t below(std::size_t count) { return engine_() % count; }
  bool oneIn(std::size_t count) { return below(count) == 0; }
  double between(double low, double high);

  template <class List>
  auto const& pick(List const& list) {
    return list[below(std::size(list))];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace test
