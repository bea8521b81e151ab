#pragma once
// RelayCounters: what one match room received, sent and dropped (by reason), for its closing log line and tests.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Zor::Networking::Relay {

class RelayCounters {
 public:
  void Received() { ++received_; }
  void Sent(std::int64_t messages = 1) { sent_ += messages; }
  /// One record dropped for `reason` (such as "snapshot:not own id" or "unparsable").
  void Dropped(std::string_view reason);

  std::int64_t received() const { return received_; }
  std::int64_t sent() const { return sent_; }
  /// Drops for one reason (0 when none).
  std::int64_t dropped(std::string_view reason) const;
  std::int64_t droppedTotal() const;
  const std::map<std::string, std::int64_t, std::less<>>& drops() const { return drops_; }
  /// "received N, sent N, dropped N (reason n, ...)".
  std::string Format() const;

 private:
  std::int64_t received_ = 0;
  std::int64_t sent_ = 0;
  std::map<std::string, std::int64_t, std::less<>> drops_;
};

}  // namespace Zor::Networking::Relay
