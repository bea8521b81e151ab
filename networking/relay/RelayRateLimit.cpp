#include "networking/relay/RelayRateLimit.h"

namespace Zor::Networking::Relay {

RelayRateLimit::Verdict RelayRateLimit::Take(std::int64_t nowMs, int limit, std::int64_t floodCloseMs) {
  if (windowStartMs_ < 0 || nowMs - windowStartMs_ >= 1000) {
    windowStartMs_ = nowMs;
    count_ = 0;
  }
  if (count_ < limit) {
    ++count_;
    return Verdict::Allowed;
  }
  // A run of drops lasts while drops come less than a window apart.
  if (lastDropMs_ < 0 || nowMs - lastDropMs_ > 1000) overSinceMs_ = nowMs;
  lastDropMs_ = nowMs;
  return nowMs - overSinceMs_ >= floodCloseMs ? Verdict::Flooding : Verdict::Dropped;
}

}  // namespace Zor::Networking::Relay
