#pragma once
// RelayMessageLog: the messages one relay client received, in order, with readers by message key; thread-safe. The
// records are read as a client reads them (the lenient read), batches opened into their snapshots.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "networking/NetworkEnvelope.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSnapshotBatch.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking::Relay::Testing {

class RelayMessageLog {
 public:
  /// Called with each message as it arrives, on the receiving thread.
  using Observer = std::function<void(const std::string& text)>;

  void Add(std::string text) {
    std::lock_guard lock(mutex_);
    if (observer_) {
      observer_(text);
      return;
    }
    messages_.push_back(std::move(text));
  }
  /// From now on every message goes to `observer` and is no longer kept; those kept so far are handed to it first.
  void Observe(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
    for (const auto& text : messages_) observer_(text);
    messages_.clear();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  /// Every message, as received.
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
  /// The records of one key, in order.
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
  /// The snapshots received, alone or in batches, in order.
  std::vector<NetworkPlayerSnapshot> Snapshots() const {
    std::vector<NetworkPlayerSnapshot> out;
    for (const auto& e : Envelopes()) {
      if (e.type == "snapshot") {
        NetworkPlayerSnapshot s;
        NetworkWireCodec::Decode(e.payload, s);
        out.push_back(s);
      } else if (e.type == "snapshot_batch") {
        NetworkSnapshotBatch batch;
        NetworkWireCodec::Decode(e.payload, batch);
        if (batch.snapshots) out.insert(out.end(), batch.snapshots->begin(), batch.snapshots->end());
      }
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  Observer observer_;
};

}  // namespace Zor::Networking::Relay::Testing
