/*
 * Implements cancellation and the timed wait built on it. Tokens and their source share one
 * mutex-guarded state; cancelling it sets a flag and runs the registered callbacks. Timed
 * cancellations wait in a per-application list that a frame hook checks, while Delay polls its
 * token and the clock.
 */
#include "engine/core/Task.h"

#include "engine/core/Application.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// The flag lets only the first call through, so callbacks run at most once. They are moved out
// under the lock and called after its release, because one may use the same state again and the
// mutex is not recursive.
void CancelNow(detail::CancelState& state) {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  {
    std::lock_guard lock(state.mutex);
    if (state.cancelled) return;
    state.cancelled = true;
    callbacks.swap(state.callbacks);
  }
  for (auto& [id, fn] : callbacks) fn();
}

/// The application's timed cancellations, checked once per frame on the main thread.
class CancelTimers {
 public:
  CancelTimers() {
    if (auto* app = Application::Current()) hook_ = app->AddFrameHook(FramePhase::Input, [this] { Check(); });
  }
  ~CancelTimers() {
    // The hook captures `this`, so it must not outlive the object.
    if (hook_ != 0)
      if (auto* app = Application::Current()) app->RemoveFrameHook(hook_);
  }
  CancelTimers(const CancelTimers&) = delete;
  CancelTimers& operator=(const CancelTimers&) = delete;

  void Schedule(const std::shared_ptr<detail::CancelState>& state, double deadline) {
    // One timer per state: a second call replaces the deadline, even with a later one.
    for (auto& timer : timers_) {
      if (timer.state.lock() == state) {
        timer.deadline = deadline;
        return;
      }
    }
    timers_.push_back({state, deadline});
  }

 private:
  struct Timer {
    std::weak_ptr<detail::CancelState> state;
    double deadline;
  };
  void Check() {
    if (timers_.empty()) return;
    const double now = Time::realtimeSinceStartup();
    std::vector<std::shared_ptr<detail::CancelState>> due;
    // Timers hold weak references, so a pending one does not keep an abandoned state alive.
    // Expired and already cancelled states are dropped; those due are held strongly until their
    // callbacks have run.
    std::erase_if(timers_, [&](const Timer& timer) {
      auto state = timer.state.lock();
      if (!state) return true;
      {
        std::lock_guard lock(state->mutex);
        if (state->cancelled) return true;
      }
      if (now < timer.deadline) return false;
      due.push_back(std::move(state));
      return true;
    });
    // Callbacks run after the list is settled: one may schedule another timer.
    for (auto& state : due) CancelNow(*state);
  }

  std::vector<Timer> timers_;
  int hook_ = 0;
};

}  // namespace

bool CancellationToken::IsCancellationRequested() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
  if (IsCancellationRequested()) throw OperationCanceled();
}

std::uint64_t CancellationToken::Register(std::function<void()> fn) const {
  if (!state_) return 0;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled) {
      auto id = state_->nextId++;
      state_->callbacks.emplace_back(id, std::move(fn));
      return id;
    }
  }
  // Already cancelled: runs outside the lock, and 0 tells Unregister there is nothing to remove.
  fn();
  return 0;
}

void CancellationToken::Unregister(std::uint64_t id) const {
  if (!state_ || id == 0) return;
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->callbacks, [id](auto& p) { return p.first == id; });
}

void CancellationTokenSource::Cancel() { CancelNow(*state_); }

void CancellationTokenSource::CancelAfter(double seconds) {
  if (IsCancellationRequested()) return;
  // Written as a negation so that NaN also cancels at once.
  if (!(seconds > 0.0)) {
    CancelNow(*state_);
    return;
  }
  auto* app = Application::Current();
  if (!app) return;
  app->Service<CancelTimers>().Schedule(state_, Time::realtimeSinceStartup() + seconds);
}

bool CancellationTokenSource::IsCancellationRequested() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

Task<void> Delay(double seconds, CancellationToken token) {
  // A task starts lazily, so the time counts from when it first runs, not from the call to Delay.
  double end = Time::realtimeSinceStartup() + seconds;
  // The wait is named before awaiting: GCC 12 destroys the captures of a lambda written inside a co_await
  // expression twice.
  WaitUntil due([end, token] { return token.IsCancellationRequested() || Time::realtimeSinceStartup() >= end; });
  co_await due;
  // A cancelled token throws even if the time has also run out.
  token.ThrowIfCancellationRequested();
}

}  // namespace engine
