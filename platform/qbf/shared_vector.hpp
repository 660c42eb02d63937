#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace qbf {

/// The smallest power of two not below `x`; 0 for 0 and for anything above 2^63.
constexpr std::uint64_t next_power_of_two(std::uint64_t x) {
  --x;
  for (int shift = 1; shift < 64; shift *= 2) x |= x >> shift;
  return x + 1;
}

/// A vector whose copies share one block until one of them changes.
///
/// It is a single pointer, null while nothing was stored. Vectors that share a block may live on different
/// threads. A change that throws leaves the elements as they were.
template <class T>
class SharedVector {
 public:
  using value_type = T;
  using const_iterator = T const*;
  using iterator = const_iterator;

  SharedVector() = default;
  SharedVector(std::initializer_list<T> elements) : SharedVector(elements.begin(), elements.end()) {}
  template <std::forward_iterator Iterator>
  SharedVector(Iterator first, Iterator last) : SharedVector() {
    insert(end(), first, last);
  }
  SharedVector(SharedVector const& other) noexcept : block_(other.block_) {
    if (block_) ++block_->count;
  }
  SharedVector(SharedVector&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedVector& operator=(SharedVector other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SharedVector() { release(); }

  std::size_t size() const { return header().size; }
  std::size_t capacity() const { return header().capacity; }
  bool empty() const { return size() == 0; }

  T const* data() const { return block_ ? slots() : nullptr; }
  T const* begin() const { return data(); }
  T const* end() const { return data() + size(); }
  T const& operator[](std::size_t i) const { return slots()[i]; }
  T const& front() const { return slots()[0]; }
  T const& back() const { return slots()[size() - 1]; }

  /// Gives this vector a block of its own with room for `n` elements.
  void reserve(std::size_t n) {
    if (header().count != 1 || capacity() < n) reallocate(std::max(n, size()));
  }

  void push_back(T element) {
    reserve(size() + 1);
    append(std::move(element));
  }

  /// Inserts copies of a range of another vector before `position`.
  template <std::forward_iterator Iterator>
  void insert(T const* position, Iterator first, Iterator last) {
    if (first == last) return;
    std::size_t const index = position - begin();
    std::size_t const oldSize = size();
    reserve(oldSize + std::distance(first, last));
    try {
      for (; first != last; ++first) append(*first);
    } catch (...) {
      truncate(oldSize);
      throw;
    }
    std::rotate(slots() + index, slots() + oldSize, slots() + size());
  }

  friend bool operator==(SharedVector const& a, SharedVector const& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct Header {
    std::atomic<std::uint64_t> count;
    std::uint64_t capacity;
    std::uint64_t size;
  };
  static_assert(sizeof(Header) == 24);
  static constexpr Header empty_rep{1, 0, 0};

  Header const& header() const { return block_ ? *block_ : empty_rep; }
  T* slots() const { return reinterpret_cast<T*>(block_ + 1); }

  template <class U>
  void append(U&& element) {
    new (slots() + block_->size) T(std::forward<U>(element));
    ++block_->size;
  }

  static Header* allocate(std::size_t n) {
    static_assert(alignof(T) <= alignof(Header));
    bool const fits = n <= (SIZE_MAX - sizeof(Header)) / sizeof(T);
    std::size_t const bytes = fits ? next_power_of_two(sizeof(Header) + n * sizeof(T)) : 0;
    void* const memory = bytes == 0 ? nullptr : std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    return new (memory) Header{1, (bytes - sizeof(Header)) / sizeof(T), 0};
  }

  void reallocate(std::size_t n) {
    SharedVector grown;
    grown.block_ = allocate(n);
    bool const isOnlyHolder = header().count == 1;
    for (std::size_t i = 0; i < size(); ++i) {
      // Nobody can tell a move that cannot fail from a copy of an element that is about to go.
      isOnlyHolder ? grown.append(std::move_if_noexcept(slots()[i])) : grown.append(slots()[i]);
    }
    std::swap(block_, grown.block_);
  }

  void truncate(std::size_t n) noexcept {
    while (block_->size > n) slots()[--block_->size].~T();
  }

  void release() noexcept {
    if (block_ && --block_->count == 0) destroy();
  }

  // Out of line, it keeps the many destructor calls small.
  [[gnu::noinline]] void destroy() noexcept {
    truncate(0);
    std::free(block_);
  }

  Header* block_ = nullptr;
};

/// The results of `f` for the elements of `range`, in order.
template <class Range, class F>
auto transformed(Range const& range, F f) {
  SharedVector<std::decay_t<decltype(f(*std::begin(range)))>> results;
  results.reserve(std::size(range));
  for (auto const& element : range) results.push_back(f(element));
  return results;
}

}  // namespace qbf
