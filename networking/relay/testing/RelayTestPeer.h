#pragma once
// RelayTestPeer: a WebSocket client of the match relay for tests, on Boost.Beast with its own thread: it connects
// (wss with a CA file, or ws), sends text or binary messages, and keeps every message it receives in a
// RelayMessageLog that the test waits on. It answers the relay's pings while it runs; Silence stops its thread, so it
// reads and answers nothing more while the socket stays open, like a dead peer.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "networking/relay/testing/RelayMessageLog.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking::Relay::Testing {

class RelayTestPeer {
 public:
  /// Connects to `url` ("wss://127.0.0.1:PORT/ws?matchId=..."), with "Authorization: Bearer <token>" unless the
  /// token is empty, trusting the CA certificates of `caFile` for wss. Blocks until upgraded or refused.
  RelayTestPeer(std::string url, std::string token, std::string caFile = {});
  ~RelayTestPeer();
  RelayTestPeer(const RelayTestPeer&) = delete;
  RelayTestPeer& operator=(const RelayTestPeer&) = delete;

  /// 101 when upgraded, the HTTP status of a refused upgrade, or 0 when no answer came (the error says why).
  int status() const { return status_; }
  const std::string& error() const { return error_; }
  bool open() const;

  void SendText(std::string text);
  void SendBinary(std::string bytes);
  template <class Record>
  void Send(std::string_view type, const Record& record) {
    SendText(NetworkWireCodec::EncodeMessage(type, record));
  }
  /// Sends a close frame with the code.
  void Close(int code = 1000);
  /// Stops the peer: it no longer reads, answers pings or sends anything.
  void Silence();

  /// Pings the relay sent (each answered while the peer runs).
  int PingsReceived() const;
  /// What was received so far.
  const RelayMessageLog& received() const { return log_; }
  RelayMessageLog& received() { return log_; }
  /// Waits (wall time, bounded) until `done` holds for what was received; returns whether it did.
  bool WaitFor(const std::function<bool(const RelayMessageLog&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Waits until the relay has ended the connection; its close code then, or none.
  std::optional<int> WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  struct Impl;

 private:
  /// Writes one whole message and waits until it went out.
  void Write(std::string bytes, bool text);

  std::shared_ptr<Impl> impl_;
  RelayMessageLog log_;
  int status_ = 0;
  std::string error_;
};

}  // namespace Zor::Networking::Relay::Testing
