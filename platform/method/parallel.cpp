#include "method/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace corvanta::compiler::core {

void parallel_for(std::size_t count, std::size_t numThreads, std::function<void(std::size_t)> const& body) {
  std::atomic<std::size_t> next = 0;
  auto const work = [&] {
    for (std::size_t i = next++; i < count; i = next++) body(i);
  };
  std::size_t const workers = std::min(count, numThreads);
  if (workers <= 1) return work();

#ifdef __SANITIZE_THREAD__
  // The sanitizer cannot see how the packaged TBB synchronises, and would report a correct loop.
  std::vector<std::jthread> threads;
  while (threads.size() + 1 < workers) threads.emplace_back(work);
  work();
#else
  // TBB writes a warning if it is asked for more threads than there are cores.
  tbb::task_arena arena(static_cast<int>(std::min<std::size_t>(workers, tbb::info::default_concurrency())));
  arena.execute([&] {
    tbb::task_group group;
    for (std::size_t i = 1; i < workers; ++i) group.run(work);
    group.run_and_wait(work);
  });
#endif
}

}  // namespace corvanta::compiler::core
