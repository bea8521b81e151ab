/*
 * Drops the event times that are a second or more old, then admits the new event only while fewer
 * than perSecond_ remain.
 */
#include "voice/service/VoiceRateLimiter.h"

namespace Zor::Voice::Service {

bool VoiceRateLimiter::Allow(std::int64_t nowMs) {
  const std::lock_guard lock(mutex_);
  while (!times_.empty() && times_.front() <= nowMs - 1000) times_.pop_front();
  if (static_cast<int>(times_.size()) >= perSecond_) return false;
  times_.push_back(nowMs);
  return true;
}

}  // namespace Zor::Voice::Service
