#pragma once
// RecordingRelayPeer: a RelayPeer without a socket, for tests and benchmarks of the relay's rules. It keeps every
// message sent to it (RelayMessageLog), the close code and the pings; the queued byte count is whatever the test
// sets.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "networking/relay/RelayPeer.h"
#include "networking/relay/testing/RelayMessageLog.h"

namespace Zor::Networking::Relay::Testing {

class RecordingRelayPeer : public RelayPeer, public RelayMessageLog {
 public:
  void Send(std::shared_ptr<const std::string> text) override {
    if (keep) Add(*text);
    std::lock_guard lock(mutex_);
    ++sent_;
  }
  void Close(int code, std::string_view) override {
    std::lock_guard lock(mutex_);
    closeCode_ = code;
  }
  void CloseNow(int code, std::string_view reason) override {
    Close(code, reason);
    std::lock_guard lock(mutex_);
    closedNow_ = true;
  }
  void Ping() override {
    std::lock_guard lock(mutex_);
    ++pings_;
    pingPending_ = true;
  }
  std::size_t QueuedBytes() const override { return queuedBytes; }

  /// True once for each ping not yet answered (the test answers by telling the relay it heard the peer).
  bool TakePing() {
    std::lock_guard lock(mutex_);
    return std::exchange(pingPending_, false);
  }
  std::optional<int> CloseCode() const {
    std::lock_guard lock(mutex_);
    return closeCode_;
  }
  /// Whether the close (if any) was one that discarded the queue.
  bool ClosedNow() const {
    std::lock_guard lock(mutex_);
    return closedNow_;
  }
  int Pings() const {
    std::lock_guard lock(mutex_);
    return pings_;
  }
  long long SentCount() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

  std::size_t queuedBytes = 0;  ///< what QueuedBytes answers
  bool keep = true;             ///< false: count messages without keeping them (benchmarks)
  bool answerPings = true;      ///< false: a peer that has gone silent

 private:
  mutable std::mutex mutex_;
  bool closedNow_ = false;
  std::optional<int> closeCode_;
  int pings_ = 0;
  bool pingPending_ = false;
  long long sent_ = 0;
};

}  // namespace Zor::Networking::Relay::Testing
