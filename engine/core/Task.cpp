#include "engine/core/Task.h"

#include "engine/core/Time.h"

namespace engine {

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
  fn();
  return 0;
}

void CancellationToken::Unregister(std::uint64_t id) const {
  if (!state_ || id == 0) return;
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->callbacks, [id](auto& p) { return p.first == id; });
}

void CancellationTokenSource::Cancel() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    callbacks.swap(state_->callbacks);
  }
  for (auto& [id, fn] : callbacks) fn();
}

bool CancellationTokenSource::IsCancellationRequested() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

Task<void> Delay(double seconds, CancellationToken token) {
  double end = Time::realtimeSinceStartup() + seconds;
  // The wait is named before awaiting: GCC 12 destroys the captures of a lambda written inside a co_await
  // expression twice.
  WaitUntil due([end, token] { return token.IsCancellationRequested() || Time::realtimeSinceStartup() >= end; });
  co_await due;
  token.ThrowIfCancellationRequested();
}

}  // namespace engine
