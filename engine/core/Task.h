#pragma once
// engine::Task<T>: awaited asynchronous work (a request, a delay). A task is a lazily started coroutine: it runs
// when awaited (inside the awaiting routine or task, bound to the same component) or when started with Start().
// Its continuation always resumes on the main thread inside a frame. A failed or cancelled task throws at the
// co_await; the caller catches, logs and turns it into status text.
//
// Work done on other threads completes a CompletionSource<T>; awaiting its task resumes in the next frame's drain of
// the main-thread queue.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"

namespace engine {

/// Thrown at the co_await of a cancelled task.
class OperationCanceled : public std::runtime_error {
 public:
  OperationCanceled() : std::runtime_error("The operation was canceled.") {}
};

/// Thrown at the co_await of a task that ran out of time.
class TimeoutError : public std::runtime_error {
 public:
  TimeoutError() : std::runtime_error("The operation has timed out.") {}
};

namespace detail {
struct CancelState {
  std::mutex mutex;
  bool cancelled = false;
  std::uint64_t nextId = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
};
}  // namespace detail

/// Observes a cancellation request. A default token is never cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;
  explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  bool IsCancellationRequested() const;
  bool CanBeCanceled() const { return static_cast<bool>(state_); }
  /// Throws OperationCanceled when cancelled.
  void ThrowIfCancellationRequested() const;
  /// Calls `fn` on cancellation (at once when already cancelled); returns an id for Unregister.
  std::uint64_t Register(std::function<void()> fn) const;
  void Unregister(std::uint64_t id) const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

/// Issues tokens and cancels them; thread-safe.
class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<detail::CancelState>()) {}
  CancellationToken Token() const { return CancellationToken(state_); }
  void Cancel();
  /// Cancels once `seconds` of the engine's real-time clock have passed (at once for 0 or less). The deadline is
  /// checked on the main thread at the start of every frame's input phase, so the cancellation (and its registered
  /// callbacks) happens inside the first frame whose real time reaches it. A later call moves the deadline; no
  /// effect once cancelled, or without a running application (then only an immediate cancel applies).
  void CancelAfter(double seconds);
  bool IsCancellationRequested() const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

template <class T>
class Task;

namespace detail {

template <class T>
struct TaskPromiseStorage {
  std::optional<T> value;
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() { return std::move(*value); }
};
template <>
struct TaskPromiseStorage<void> {
  void return_void() {}
  void take() {}
};

}  // namespace detail

template <class T = void>
class Task {
 public:
  struct promise_type : detail::PromiseBase, detail::TaskPromiseStorage<T> {
    bool done = false;
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
          h.promise().done = true;
          if (h.promise().continuation) return h.promise().continuation;
          if (h.promise().state) h.promise().state->finished = true;
          return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
      };
      return Final{};
    }
    void unhandled_exception() { exception = std::current_exception(); }
  };

  Task() = default;
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})), chain_(std::move(o.chain_)) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Release();
      handle_ = std::exchange(o.handle_, {});
      chain_ = std::move(o.chain_);
    }
    return *this;
  }
  ~Task() { Release(); }

  bool await_ready() const noexcept { return !handle_ || handle_.promise().done; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
    handle_.promise().state = parent.promise().state;
    handle_.promise().continuation = parent;
    return handle_;
  }
  T await_resume() {
    if (!handle_) throw std::logic_error("awaiting an empty task");
    if (handle_.promise().exception) std::rethrow_exception(handle_.promise().exception);
    return handle_.promise().take();
  }

  /// Starts the task on its own (bound to `owner` when given: destroyed with it). Does nothing if already started.
  Task& Start(Component* owner = nullptr) {
    if (handle_ && !chain_) chain_ = detail::StartChain(handle_, handle_.promise(), owner, false, false);
    return *this;
  }
  /// True once the task has finished (with a value or an exception).
  bool IsCompleted() const { return handle_ && handle_.promise().done; }
  bool IsFaulted() const { return IsCompleted() && handle_.promise().exception; }
  /// The exception of a faulted task.
  std::exception_ptr Exception() const { return handle_ ? handle_.promise().exception : nullptr; }
  /// The result of a completed task (rethrows its exception).
  T Result() { return await_resume(); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void Release() {
    if (chain_) {
      // The chain owns nothing here: the Task owns the frame; forget the state so it never resumes it.
      chain_->root = {};
      chain_->stopped = true;
      chain_->kind = detail::WaitKind::None;
      chain_.reset();
    }
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
  std::shared_ptr<detail::RoutineState> chain_;
};

namespace detail {
template <class T>
struct CompletionShared {
  std::mutex mutex;
  bool completed = false;
  std::optional<T> value;
  std::exception_ptr exception;
  std::function<void()> onComplete;
};
template <>
struct CompletionShared<void> {
  std::mutex mutex;
  bool completed = false;
  std::optional<bool> value;
  std::exception_ptr exception;
  std::function<void()> onComplete;
};
}  // namespace detail

/// The producer side of a task finished from any thread. The first SetResult/SetException/SetCanceled wins.
template <class T = void>
class CompletionSource {
 public:
  CompletionSource() : shared_(std::make_shared<detail::CompletionShared<T>>()) {}

  template <class U = T>
  bool SetResult(U&& v) requires(!std::is_void_v<T>) {
    return Complete([&](auto& s) { s.value.emplace(std::forward<U>(v)); });
  }
  bool SetResult() requires(std::is_void_v<T>) {
    return Complete([](auto& s) { s.value.emplace(true); });
  }
  bool SetException(std::exception_ptr e) {
    return Complete([&](auto& s) { s.exception = e; });
  }
  bool SetCanceled() { return SetException(std::make_exception_ptr(OperationCanceled())); }
  bool IsCompleted() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->completed;
  }

  /// Awaits the source's result.
  struct Awaiter {
    std::shared_ptr<detail::CompletionShared<T>> s;
    bool await_ready() {
      std::lock_guard lock(s->mutex);
      return s->completed && MainThread::IsMainThread();
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
      auto st = h.promise().state;
      detail::RegisterWait(*st, h, detail::WaitKind::External);
      std::weak_ptr<detail::RoutineState> weak = st;
      auto gen = st->generation;
      auto resume = [weak, gen] {
        MainThread::Post([weak, gen] {
          if (auto locked = weak.lock()) detail::ResumeExternal(locked, gen);
        });
      };
      std::unique_lock lock(s->mutex);
      if (s->completed) {
        lock.unlock();
        resume();
      } else {
        s->onComplete = resume;
      }
    }
    T await_resume() {
      std::lock_guard lock(s->mutex);
      if (s->exception) std::rethrow_exception(s->exception);
      if constexpr (!std::is_void_v<T>) return std::move(*s->value);
    }
    };

  /// An awaitable for the result; resumes on the main thread in the frame after completion.
  Awaiter operator co_await() const {
    return Awaiter{shared_};
  }

  /// A task that completes with this source.
  Task<T> GetTask() const {
    auto self = *this;
    co_return co_await self;
  }

 private:
  template <class F>
  bool Complete(F&& f) {
    std::function<void()> cb;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->completed) return false;
      f(*shared_);
      shared_->completed = true;
      cb = std::move(shared_->onComplete);
    }
    if (cb) cb();
    return true;
  }
  std::shared_ptr<detail::CompletionShared<T>> shared_;
};

/// A task that finishes after `seconds` of real time (or throws OperationCanceled when the token is cancelled).
Task<void> Delay(double seconds, CancellationToken token = {});

}  // namespace engine
