#pragma once
// VoiceServiceSettings: the voice service's limits and media settings; defaults written at the field.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Zor::Voice::Service {

struct VoiceServiceSettings {
  /// A session without a sync for this long closes.
  std::int64_t idleTimeoutMs = 30'000;
  /// Requests a session may make within one second; the next is refused with 429.
  int maxRequestsPerSecond = 20;
  /// The largest request body taken; a longer one is refused with 413.
  std::size_t maxBodyBytes = 64 * 1024;
  /// How long a request waits for WebRTC (an answer, a description); then 503.
  std::chrono::milliseconds operationTimeout{10'000};
  /// The one address ICE gathers candidates on.
  std::string iceAddress = "127.0.0.1";
  /// Milliseconds the receiving jitter buffer of each session holds packets.
  int jitterLatencyMs = 20;
  /// Milliseconds between idle sweeps of the service's own thread.
  std::int64_t sweepIntervalMs = 1'000;
  /// Milliseconds on a monotonic clock (none: the steady clock).
  std::function<std::int64_t()> nowMs;
};

}  // namespace Zor::Voice::Service
