#pragma once

#include <coroutine>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::compiler::core {

/// The text that a printer makes. A printer is a coroutine that awaits the texts of the expressions inside
/// its own; `Text::run` resumes them one at a time from a stack on the heap, so that however deep they nest,
/// they take no more of the thread's stack than one of them does.
///
/// A printer does nothing until it is awaited, and a callee never resumes its caller: it returns to `run`,
/// which resumes whichever is on top of its stack. A text that needs no printer is given at once.
class [[nodiscard]] Text {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    std::string text;
    std::exception_ptr error;
    std::vector<Handle>* pending = nullptr;  ///< Of `run`, the printer on top being the one it resumes.

    Text get_return_object() { return Text(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_value(std::string value) { text = std::move(value); }
    void unhandled_exception() { error = std::current_exception(); }
  };

  /// A text that is known already, which awaiting gives at once.
  explicit Text(std::string text) : text_(std::move(text)) {}
  Text(Text&& other) noexcept : handle_(std::exchange(other.handle_, {})), text_(std::move(other.text_)) {}
  Text& operator=(Text) = delete;
  ~Text() {
    if (handle_) handle_.destroy();
  }

  /// The text of `printer`, or what it threw.
  static std::string run(Text printer) {
    if (!printer.handle_) return std::move(printer.text_);
    std::vector<Handle> pending{printer.handle_};
    printer.handle_.promise().pending = &pending;
    while (!pending.empty()) {
      Handle const top = pending.back();
      top.resume();
      if (top.done()) pending.pop_back();
    }
    return printer.await_resume();
  }

  bool await_ready() const noexcept { return !handle_; }
  /// The caller waits until `run` has finished this printer.
  void await_suspend(Handle caller) {
    std::vector<Handle>* const pending = caller.promise().pending;
    handle_.promise().pending = pending;
    pending->push_back(handle_);
  }
  std::string await_resume() {
    if (!handle_) return std::move(text_);
    promise_type& promise = handle_.promise();
    if (promise.error) std::rethrow_exception(promise.error);
    return std::move(promise.text);
  }

 private:
  explicit Text(Handle handle) : handle_(handle) {}

  Handle handle_;
  std::string text_;
};

}  // namespace corvanta::compiler::core
