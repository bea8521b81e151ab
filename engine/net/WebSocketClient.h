#pragma once
// engine::WebSocketClient: a client WebSocket (RFC 6455) over TCP (ws://) or TLS (wss://, peer verification against
// TrustStore, SNI and host-name check always on), on Boost.Beast. The network work runs on the WebSocket worker
// thread of the application; nothing here blocks the calling thread.
//
// Two forms of every operation:
// - callback forms (ConnectAsync, SendTextAsync, ReceiveAsync, CloseAsync) may be called from any thread; their
//   callbacks run on the worker thread (a receive loop can live there). Every callback runs exactly once, also after
//   an abort or the client's destruction (with an error), so it must hold what it touches by shared ownership;
// - task forms (Connect, SendText, Receive, Close) are awaited from routines and tasks on the main thread and resume
//   inside a frame. They throw WebSocketError on failure and OperationCanceled when their token is cancelled (a
//   cancellation aborts the socket, as it does in managed runtimes).
// Sends go out one at a time in call order. One receive may be pending at a time; it gives a whole message of at
// most `maxBytes` (more: TooLarge and the connection is closed with 1009), a binary message as Binary, the peer's
// close as Close. Time-outs run on the engine's real-time clock, checked once per frame: the connect (default 30 s),
// the close handshake (default 5 s) and the keep-alive. While a receive is pending and the socket is open, a peer
// silent for 5 s (nothing received, not even a pong) gets a ping; when nothing arrives within 10 s after it, the peer
// is given up: the socket aborts and the pending receive fails with "The WebSocket peer stopped answering.", as on
// any lost connection. Destroying the client aborts it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Task.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/WebSocketTypes.h"

namespace engine {

class WebSocketClient {
 public:
  /// Called with none on success or the error text.
  using Done = std::function<void(std::optional<std::string> error)>;
  /// Called with the message, or with the error text when the receive failed.
  using Received = std::function<void(std::optional<WebSocketMessage> message, std::optional<std::string> error)>;

  /// Needs a running application (it owns the worker thread).
  WebSocketClient();
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  /// A header of the opening handshake (before Connect).
  void SetRequestHeader(std::string name, std::string value);
  /// Real-time seconds for the whole connect (0: none) and for the close handshake.
  void SetConnectTimeout(double seconds);
  void SetCloseTimeout(double seconds);
  /// Keep-alive: real-time seconds of silence before a ping, and then without an answer before the peer is given up
  /// (0 for either turns the keep-alive off).
  void SetKeepAlive(double pingAfterSeconds, double giveUpAfterSeconds);
  static constexpr double kDefaultKeepAlivePing = 5.0;
  static constexpr double kDefaultKeepAliveGiveUp = 10.0;

  void ConnectAsync(std::string url, CancellationToken token, Done done);
  void SendTextAsync(std::string text, Done done);
  void ReceiveAsync(std::size_t maxBytes, Received done);
  /// Sends a close frame (after queued sends) and waits for the peer's.
  void CloseAsync(int status, std::string description, Done done);

  Task<void> Connect(std::string url, CancellationToken token = {});
  Task<void> SendText(std::string text, CancellationToken token = {});
  Task<WebSocketMessage> Receive(std::size_t maxBytes, CancellationToken token = {});
  Task<void> Close(int status, std::string description, CancellationToken token = {});

  /// Ends the connection at once without a close handshake; pending operations fail. Any thread.
  void Abort();

  WebSocketState state() const;
  /// The close code of the close handshake (the peer's), or none.
  std::optional<int> closeStatus() const;
  std::string closeStatusDescription() const;
  /// The failure that ended the socket, or empty.
  std::string error() const;
  /// How many frames of any kind (data, ping, pong, close) have been read from the peer so far. Any thread.
  std::uint64_t framesHeard() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
