#pragma once
// engine::testing::LoopbackWebSocketServer: a WebSocket server on 127.0.0.1 with a kernel-chosen port, plain (ws://)
// or TLS (wss://, with TestCertificates), for client tests and integration runs. Handlers run on the server's own
// thread: one decides on each upgrade request (accept, or refuse with an HTTP status), the others see each
// connection open, each text message and the close. A connection can send text or binary messages, close with a
// code and reason, or drop abruptly, from any thread. The server stops when destroyed, on Stop(), or by itself when
// its lifetime (wall clock) ends.
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/testing/LoopbackHttpServer.h"

namespace engine::testing {

class TestCertificates;

/// One accepted WebSocket connection of a LoopbackWebSocketServer.
class LoopbackWebSocketConnection {
 public:
  virtual ~LoopbackWebSocketConnection() = default;
  /// 1, 2, ... in accept order.
  int id() const { return id_; }
  /// The upgrade request (target, query and headers).
  const HttpServerRequest& request() const { return request_; }
  /// Queues a text or binary message (sent in call order). Thread-safe.
  virtual void SendText(std::string text) = 0;
  virtual void SendBinary(std::string bytes) = 0;
  /// Sends a close frame with the code and reason after the queued messages. Thread-safe.
  virtual void Close(int code, std::string reason) = 0;
  /// Closes the TCP connection without a close frame. Thread-safe.
  virtual void Drop() = 0;
  /// Stops reading after the current handler returns (from a handler only): the peer's frames, its close frame
  /// included, are never read or answered.
  void PauseReading() { paused_ = true; }
  bool readingPaused() const { return paused_; }
  /// Ping frames read from the peer (each answered with a pong while reading). Thread-safe.
  int pingsReceived() const { return pings_.load(); }
  /// Free state for the handlers (touch it on the server thread only).
  std::any& state() { return state_; }

 protected:
  int id_ = 0;
  HttpServerRequest request_;
  std::any state_;
  bool paused_ = false;
  std::atomic<int> pings_{0};
};

class LoopbackWebSocketServer {
 public:
  using Connection = LoopbackWebSocketConnection;

  struct Handlers {
    /// Decides on an upgrade request: 101 accepts, anything else refuses with that HTTP status. Default: accept.
    std::function<int(const HttpServerRequest&)> accept;
    std::function<void(Connection&)> onOpen;
    std::function<void(Connection&, const std::string& text)> onText;
    /// The peer's close code and reason (1006 and empty when the connection broke without a close frame).
    std::function<void(Connection&, int code, const std::string& reason)> onClose;
  };

  struct Options {
    const TestCertificates* certificates = nullptr;  ///< TLS when set
    double lifetimeSeconds = 60.0;                   ///< wall-clock lifetime
  };

  LoopbackWebSocketServer(Options options, Handlers handlers);
  explicit LoopbackWebSocketServer(Handlers handlers);
  ~LoopbackWebSocketServer();
  LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
  LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

  int port() const;
  /// "ws://127.0.0.1:port" (or wss) followed by `pathAndQuery`.
  std::string url(std::string_view pathAndQuery = "/") const;
  /// Connections accepted so far (open or not), in accept order. Thread-safe.
  std::vector<std::shared_ptr<Connection>> connections() const;
  /// Upgrade requests seen (accepted or refused). Thread-safe.
  std::vector<HttpServerRequest> upgradeRequests() const;
  void Stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::testing
