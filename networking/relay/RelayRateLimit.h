#pragma once
// RelayRateLimit: one connection's allowance for one message key: at most `limit` messages in each one-second
// window. A connection that keeps going over the limit for the flood time is to be closed.
#include <cstdint>

namespace Zor::Networking::Relay {

class RelayRateLimit {
 public:
  enum class Verdict {
    Allowed = 0,  ///< within the limit
    Dropped = 1,  ///< over the limit: drop the message
    Flooding = 2  ///< over the limit for the whole flood time: close the connection
  };

  /// Counts one message at `nowMs` against `limit` per second.
  Verdict Take(std::int64_t nowMs, int limit, std::int64_t floodCloseMs);

 private:
  std::int64_t windowStartMs_ = -1;
  int count_ = 0;
  std::int64_t overSinceMs_ = -1;  ///< first drop of the current run of drops
  std::int64_t lastDropMs_ = -1;
};

}  // namespace Zor::Networking::Relay
