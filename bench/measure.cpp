/*
 * Times actions and counts their heap requests. best_times reads a steady clock within this
 * process, while cold_cost forks a child that measures the action by its processor time and
 * reports through a pipe. The allocation functions defined here hand each request to the C library
 * and count it while count_allocations has the flag raised.
 */
#include "measure.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<bool> isCounting;
std::atomic<std::size_t> allocations;

// A request that yields null counts too, since the pointer is passed on unread.
void* counted(void* memory) {
  if (isCounting.load(std::memory_order_relaxed)) ++allocations;
  return memory;
}

double processor_seconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
}

}  // namespace

// These stand in front of the C library's own, for every library of the process and for `new`.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void* realloc(void* memory, std::size_t size) noexcept { return counted(__libc_realloc(memory, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return counted(__libc_memalign(alignment, size));
}
}

namespace bench {

std::vector<double> best_times(std::vector<Action> const& actions, int rounds, int callsPerRound) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> best(actions.size(), std::numeric_limits<double>::infinity());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < actions.size(); ++i) {
      auto const start = Clock::now();
      for (int call = 0; call < callsPerRound; ++call) actions[i]();
      // The time is per call: a round of 100 calls that takes 50 microseconds counts as 0.5.
      best[i] =
          std::min(best[i], std::chrono::duration<double>(Clock::now() - start).count() / callsPerRound);
    }
  }
  return best;
}

std::size_t count_allocations(Action const& action) {
  allocations = 0;
  isCounting = true;
  action();
  isCounting = false;
  return allocations;
}

Cost cold_cost(std::function<Action()> const& prepare) {
  int ends[2];
  pid_t const child = pipe(ends) == 0 ? fork() : -1;
  if (child < 0) throw std::runtime_error("no process could be started");
  double seconds = 0;
  if (child == 0) {
    // Prepared before the clock is read, so building the model costs no time, though its memory
    // counts in the peak.
    Action const action = prepare();
    double const start = processor_seconds();
    action();
    seconds = processor_seconds() - start;
    // _exit skips the flush of the stdio buffers copied from the parent, which could print the
    // parent's pending text twice.
    _exit(write(ends[1], &seconds, sizeof seconds) < 0);
  }
  // While the parent held a write end itself, read would wait forever for a child that died before
  // it wrote.
  close(ends[1]);
  bool const hasReported = read(ends[0], &seconds, sizeof seconds) == sizeof seconds;
  close(ends[0]);
  rusage usage{};
  if (wait4(child, nullptr, 0, &usage) != child || !hasReported)
    throw std::runtime_error("a measurement failed");
  return {seconds, static_cast<double>(usage.ru_maxrss)};
}

}  // namespace bench
