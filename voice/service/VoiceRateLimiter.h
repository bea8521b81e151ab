#pragma once
// VoiceRateLimiter: at most N events in any window of one second (a sliding window of event times). Thread-safe.
#include <cstdint>
#include <deque>
#include <mutex>

namespace Zor::Voice::Service {

class VoiceRateLimiter {
 public:
  explicit VoiceRateLimiter(int perSecond) : perSecond_(perSecond) {}
  /// Counts an event at `nowMs` and returns true, or returns false (nothing counted) when N events already fell in
  /// the second before it.
  bool Allow(std::int64_t nowMs);

 private:
  const int perSecond_;
  std::mutex mutex_;
  std::deque<std::int64_t> times_;
};

}  // namespace Zor::Voice::Service
