#pragma once
// RelayPeer: one client connection as the relay's rules see it. Every operation returns at once (the socket layer
// queues the work) and may be called from any thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Zor::Networking::Relay {

class RelayPeer {
 public:
  virtual ~RelayPeer() = default;
  /// Queues a text message; messages leave in call order.
  virtual void Send(std::shared_ptr<const std::string> text) = 0;
  /// Sends a close frame with the code after the queued messages, then ends the connection.
  virtual void Close(int code, std::string_view reason) = 0;
  /// Discards the queued messages not on their way yet (and every later one), sends a close frame with the code
  /// right after what is being written, then ends the connection (a peer too slow to read what it is sent).
  virtual void CloseNow(int code, std::string_view reason) = 0;
  /// Sends a ping (the answer counts as hearing from the peer).
  virtual void Ping() = 0;
  /// Bytes queued and not yet written.
  virtual std::size_t QueuedBytes() const = 0;
};

}  // namespace Zor::Networking::Relay
