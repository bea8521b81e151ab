#pragma once
// Values of the WebSocket client: its state, what a receive gives, and the error it throws.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// The life of a WebSocketClient.
enum class WebSocketState {
  None = 0,           ///< created, Connect not called
  Connecting = 1,     ///< Connect under way
  Open = 2,           ///< handshake done; messages flow
  CloseSent = 3,      ///< our close frame went out; waiting for the peer's
  CloseReceived = 4,  ///< the peer's close frame arrived; the reply is going out
  Closed = 5,         ///< the close handshake finished (or the connection ended after a close frame)
  Aborted = 6         ///< ended without a close handshake: Abort, a failure, a time-out, a dead peer or a reset
};

/// What one receive gave.
enum class WebSocketMessageType {
  Text = 0,     ///< a whole text message
  Binary = 1,   ///< a whole binary message (the socket stays open)
  Close = 2,    ///< the peer closed; closeStatus/closeStatusDescription of the client tell how
  TooLarge = 3  ///< a message over the receive's size cap; the client closed the connection with 1009
};

struct WebSocketMessage {
  WebSocketMessageType type = WebSocketMessageType::Text;
  /// The message bytes (Text: UTF-8); empty for Close and TooLarge.
  std::string data;
};

/// A WebSocket operation failed (the socket has ended; WebSocketClient::error() gives the same text).
class WebSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string_view WebSocketStateName(WebSocketState state);

}  // namespace engine
