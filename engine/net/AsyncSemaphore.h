#pragma once
// engine::AsyncSemaphore: a counting semaphore for routines and tasks on the main thread. Waiters are granted in
// the order they started waiting (first come, first served); a waiter whose routine is destroyed, or whose token is
// cancelled, leaves the queue without taking a permit. A granted waiter resumes from the next frame on.
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/core/Task.h"

namespace engine {

class AsyncSemaphore {
 public:
  /// `initialCount` permits available now, at most `maximumCount` in total.
  AsyncSemaphore(int initialCount, int maximumCount);
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  /// Waits for a permit (completes at once when one is free and nobody waits); throws OperationCanceled when the
  /// token is cancelled first.
  Task<void> WaitAsync(CancellationToken token = {});
  /// Takes a permit when one is free and nobody waits; false otherwise.
  bool TryWait();
  /// Returns a permit: grants the first waiter, else adds to the count. A release beyond the maximum count is
  /// refused with an error log line and returns false.
  bool Release();
  /// Free permits.
  int currentCount() const;
  /// Waiters in the queue.
  int waitingCount() const;

 private:
  struct State;
  struct Ticket;
  std::shared_ptr<State> state_;
};

}  // namespace engine
