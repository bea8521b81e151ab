#pragma once
// Internal to engine/net: the worker thread and I/O context the WebSocket clients of one application share, and
// the hooks the per-application service uses to drive the clients.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <future>
#include <optional>
#include <thread>

#include "engine/net/WebSocketClient.h"

namespace engine {

struct WebSocketIo {
  boost::asio::io_context context{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
      boost::asio::make_work_guard(context)};
  std::thread thread;
  std::future<void> finished;

  WebSocketIo();
  /// Lets the worker run out of work (waiting up to `graceSeconds` of wall time for pending operations to end),
  /// then stops it and joins. Idempotent; never called on the worker itself.
  void Shutdown(double graceSeconds);
  ~WebSocketIo() { Shutdown(0); }
};

/// Checks a client's connect and close deadlines and keep-alive against the real-time clock (main thread).
void WebSocketCheckDeadlines(WebSocketClient::Impl& impl, double now);
/// Aborts a client (the application is ending).
void WebSocketAbortForShutdown(WebSocketClient::Impl& impl);

}  // namespace engine
