#include "engine/net/AsyncSemaphore.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

struct AsyncSemaphore::State {
  int count = 0;
  int maximum = 1;
  std::deque<std::weak_ptr<Ticket>> waiters;
  void DropDead() {
    while (!waiters.empty() && waiters.front().expired()) waiters.pop_front();
  }
  bool Grant();
};

// One waiter's place in the queue. Destroyed with the waiting coroutine frame: a permit granted but never used goes
// back to the semaphore.
struct AsyncSemaphore::Ticket {
  std::weak_ptr<State> state;
  bool granted = false;
  bool consumed = false;
  ~Ticket() {
    if (granted && !consumed)
      if (auto s = state.lock()) {
        if (!s->Grant()) s->count = std::min(s->count + 1, s->maximum);
      }
  }
};

bool AsyncSemaphore::State::Grant() {
  while (!waiters.empty()) {
    auto ticket = waiters.front().lock();
    waiters.pop_front();
    if (ticket) {
      ticket->granted = true;
      return true;
    }
  }
  return false;
}

AsyncSemaphore::AsyncSemaphore(int initialCount, int maximumCount) : state_(std::make_shared<State>()) {
  state_->maximum = std::max(1, maximumCount);
  state_->count = std::clamp(initialCount, 0, state_->maximum);
}

bool AsyncSemaphore::TryWait() {
  state_->DropDead();
  if (state_->count > 0 && state_->waiters.empty()) {
    --state_->count;
    return true;
  }
  return false;
}

Task<void> AsyncSemaphore::WaitAsync(CancellationToken token) {
  token.ThrowIfCancellationRequested();
  if (TryWait()) co_return;
  auto ticket = std::make_shared<Ticket>();
  ticket->state = state_;
  state_->waiters.push_back(ticket);
  Ticket* waiting = ticket.get();  // owned by this frame while the wait lasts
  // The wait is named: GCC 12 destroys a lambda's captures twice when the lambda is written inside a co_await.
  WaitUntil wait([waiting, token] { return waiting->granted || token.IsCancellationRequested(); });
  co_await wait;
  if (!ticket->granted) throw OperationCanceled();
  ticket->consumed = true;
}

bool AsyncSemaphore::Release() {
  if (state_->Grant()) return true;
  if (state_->count >= state_->maximum) {
    Log::Error("AsyncSemaphore: release beyond the maximum count ignored.");
    return false;
  }
  ++state_->count;
  return true;
}

int AsyncSemaphore::currentCount() const { return state_->count; }

int AsyncSemaphore::waitingCount() const {
  return static_cast<int>(
      std::count_if(state_->waiters.begin(), state_->waiters.end(), [](auto& w) { return !w.expired(); }));
}

}  // namespace engine
