#pragma once
// engine::WebSocketService: the per-application owner of the WebSocket worker thread. It checks every live client's
// connect and close deadlines and keep-alive once per frame (input phase) on Time::realtimeSinceStartup, and aborts
// the clients still open when the application ends.
#include <memory>
#include <mutex>
#include <vector>

#include "engine/net/WebSocketClient.h"

namespace engine {

struct WebSocketIo;

class WebSocketService {
 public:
  WebSocketService();
  ~WebSocketService();
  WebSocketService(const WebSocketService&) = delete;
  WebSocketService& operator=(const WebSocketService&) = delete;

  /// The current application's service; throws std::logic_error without an application.
  static WebSocketService& Current();

  /// The shared worker (clients keep it alive).
  std::shared_ptr<WebSocketIo> io() const { return io_; }
  /// Adds a client to the deadline checks (any thread).
  void Register(std::weak_ptr<WebSocketClient::Impl> client);

 private:
  void CheckDeadlines();

  std::shared_ptr<WebSocketIo> io_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<WebSocketClient::Impl>> clients_;
  int hookId_ = 0;
};

}  // namespace engine
