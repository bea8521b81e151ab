#pragma once
// engine::testing::LoopbackListener: the TCP listener the loopback servers share (internal to engine/testing).
// It binds 127.0.0.1 on a kernel-chosen port, runs its own io thread, hands every accepted connection to a session
// coroutine, and stops on Stop() (from any thread, the io thread included) or by itself when its lifetime ends,
// closing every connection still open.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::testing {

class LoopbackListener {
 public:
  using Socket = boost::asio::ip::tcp::socket;
  /// Serves one accepted connection on the io thread.
  using Session = std::function<boost::asio::awaitable<void>(std::shared_ptr<Socket>)>;

  LoopbackListener() = default;
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  /// Binds, starts the io thread and accepts until stopped or until `lifetimeSeconds` (wall clock) pass. `owner`
  /// (the object holding this listener) is kept alive until a pending stop has run. Call once.
  void Start(double lifetimeSeconds, Session session, std::weak_ptr<void> owner);
  /// The bound port.
  int port() const { return port_; }
  /// Stops accepting and closes every open connection; idempotent. Joins the io thread unless called on it.
  void Stop();

 private:
  boost::asio::awaitable<void> Accept();
  void CloseAll();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::steady_timer lifetime_{io_};
  std::thread thread_;
  int port_ = 0;
  Session session_;
  std::weak_ptr<void> owner_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Socket>> sockets_;
  std::once_flag stopped_;
};

}  // namespace engine::testing
