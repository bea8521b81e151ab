#pragma once
// RecordingRelayPeer: a RelayPeer without a socket, for tests and benchmarks of the relay's rules. It keeps every
// message sent to it (decoded to its envelope on demand), the close code and the pings; the queued byte count is
// whatever the test sets.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "networking/NetworkEnvelope.h"
#include "networking/relay/RelayPeer.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking::Relay::Testing {

class RecordingRelayPeer : public RelayPeer {
 public:
  void Send(std::shared_ptr<const std::string> text) override {
    std::lock_guard lock(mutex_);
    if (keep) messages_.push_back(*text);
    ++sent_;
  }
  void Close(int code, std::string_view reason) override {
    std::lock_guard lock(mutex_);
    closeCode_ = code;
    closeReason_ = std::string(reason);
  }
  void Ping() override {
    std::lock_guard lock(mutex_);
    ++pings_;
    pingPending_ = true;
  }
  /// True once for each ping not yet answered (the test answers by telling the relay it heard the peer).
  bool TakePing() {
    std::lock_guard lock(mutex_);
    return std::exchange(pingPending_, false);
  }
  std::size_t QueuedBytes() const override { return queuedBytes; }

  /// Every message, as sent.
  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  /// Every message's envelope, in order.
  std::vector<NetworkEnvelope> Envelopes() const {
    std::vector<NetworkEnvelope> out;
    for (const auto& text : Messages()) {
      NetworkEnvelope e;
      NetworkWireCodec::Decode(text, e);
      out.push_back(std::move(e));
    }
    return out;
  }
  /// The message keys, in order.
  std::vector<std::string> Types() const {
    std::vector<std::string> out;
    for (const auto& e : Envelopes()) out.push_back(e.type);
    return out;
  }
  /// The payloads of one key, decoded (the lenient client read), in order.
  template <class Record>
  std::vector<Record> Records(std::string_view type) const {
    std::vector<Record> out;
    for (const auto& e : Envelopes()) {
      if (e.type != type) continue;
      Record r;
      NetworkWireCodec::Decode(e.payload, r);
      out.push_back(std::move(r));
    }
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }
  std::optional<int> CloseCode() const {
    std::lock_guard lock(mutex_);
    return closeCode_;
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
  std::vector<std::string> messages_;
  std::optional<int> closeCode_;
  std::string closeReason_;
  int pings_ = 0;
  bool pingPending_ = false;
  long long sent_ = 0;
};

}  // namespace Zor::Networking::Relay::Testing
