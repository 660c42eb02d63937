/*
 * Runs a job on a thread with a reduced stack, waits for it, and carries an exception from it back
 * to the caller.
 */
#include "support/small_stack.hpp"

#include <exception>
#include <pthread.h>

#include <gtest/gtest.h>

namespace test {

void on_small_stack(std::function<void()> work) {
  struct Job {
    std::function<void()> work;
    std::exception_ptr error;
  } job{std::move(work), nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  auto const run = [](void* argument) -> void* {
    auto& job = *static_cast<Job*>(argument);
    try {
      job.work();
    } catch (...) {
      // An exception that left the thread function would end the process, so it is stored and
      // thrown again after the join.
      job.error = std::current_exception();
    }
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
  // `job` lies on the caller's stack, so the thread has to end before this function returns or
  // reads the error.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace test
