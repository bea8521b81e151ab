#include "engine/testing/LoopbackListener.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>

namespace engine::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

LoopbackListener::~LoopbackListener() { Stop(); }

void LoopbackListener::Start(double lifetimeSeconds, Session session, std::weak_ptr<void> owner) {
  session_ = std::move(session);
  owner_ = std::move(owner);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  lifetime_.expires_after(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(lifetimeSeconds)));
  lifetime_.async_wait([this, weak = owner_](boost::system::error_code ec) {
    if (ec) return;
    if (auto keep = weak.lock()) CloseAll();
  });
  asio::co_spawn(io_, Accept(), asio::detached);
  thread_ = std::thread([&io = io_] { io.run(); });
}

asio::awaitable<void> LoopbackListener::Accept() {
  while (acceptor_.is_open()) {
    auto socket = std::make_shared<Socket>(io_);
    boost::system::error_code ec;
    co_await acceptor_.async_accept(*socket, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(sockets_, [](auto& w) { return w.expired(); });
      sockets_.push_back(socket);
    }
    asio::co_spawn(io_, session_(socket), asio::detached);
  }
}

void LoopbackListener::CloseAll() {
  boost::system::error_code ec;
  acceptor_.close(ec);
  lifetime_.cancel();
  std::vector<std::weak_ptr<Socket>> open;
  {
    std::lock_guard lock(mutex_);
    open.swap(sockets_);
  }
  for (auto& w : open)
    if (auto s = w.lock()) s->close(ec);
  io_.stop();
}

void LoopbackListener::Stop() {
  std::call_once(stopped_, [this] {
    // The owner stays alive until the close has run on the io thread (a handler may stop its own server).
    asio::post(io_, [this, keep = owner_.lock()] { CloseAll(); });
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // stopped from a handler: the io thread runs the close and ends
      return;
    }
    if (thread_.joinable()) thread_.join();
    // When the io thread had already ended (its lifetime ran out), the close above is still queued: run it here so
    // it releases the owner.
    io_.restart();
    io_.poll();
  });
}

}  // namespace engine::testing
