#pragma once
// Helpers for engine::Task: waiting for the first of several tasks and bounding a task by a real-time limit. Waits
// are checked once per frame on the engine's real-time clock (Time::realtimeSinceStartup), so they are exact on a
// manual clock. engine::Delay (engine/core/Task.h) is the plain delay.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

class Tasks {
 public:
  /// Starts every task not yet started and completes with the index of the first one found completed (lowest index
  /// when several finish in the same frame). The tasks keep running; read their results through the references.
  template <class... T>
  static Task<std::size_t> WhenAny(Task<T>&... tasks) {
    static_assert(sizeof...(T) > 0, "WhenAny needs at least one task");
    (tasks.Start(), ...);
    std::size_t index = 0;
    auto firstDone = [&]() {
      const bool done[] = {tasks.IsCompleted()...};
      for (std::size_t i = 0; i < sizeof...(T); ++i) {
        if (done[i]) {
          index = i;
          return true;
        }
      }
      return false;
    };
    if (!firstDone()) co_await WaitUntil(firstDone);
    co_return index;
  }

  /// The task's result, or TimeoutError when it has not finished `seconds` of real time after this call; the timed
  /// out (or cancelled) task is destroyed at once (its RAII aborts what it waits on). A cancelled token throws
  /// OperationCanceled.
  template <class T>
  static Task<T> WithTimeout(Task<T> task, double seconds, CancellationToken token = {}) {
    const double deadline = Time::realtimeSinceStartup() + seconds;
    task.Start();
    if (!task.IsCompleted()) {
      WaitUntil wait([&] {
        return task.IsCompleted() || token.IsCancellationRequested() || Time::realtimeSinceStartup() >= deadline;
      });
      co_await wait;
    }
    if (!task.IsCompleted()) {
      task = Task<T>();  // destroy the unfinished work now
      token.ThrowIfCancellationRequested();
      throw TimeoutError();
    }
    if constexpr (std::is_void_v<T>) {
      task.Result();
    } else {
      co_return task.Result();
    }
  }
};

}  // namespace engine
