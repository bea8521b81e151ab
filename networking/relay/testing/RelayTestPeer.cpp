/*
 * A WebSocket client, plain or over TLS, that a test drives with blocking calls. The constructor
 * connects and upgrades on the caller's thread; only after status 101 does a thread of its own
 * start running the io_context. From then on reads, writes and closes run on that thread, and
 * calls from the test are posted to it. Incoming messages go to the log, and a condition variable
 * wakes the waiting methods after each message, ping or end of the connection.
 */
#include "networking/relay/testing/RelayTestPeer.h"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <variant>

namespace Zor::Networking::Relay::Testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Held by shared_ptr because the thread and the pending handlers each keep a reference while they
// still need the streams. At most one of plain and secure is set.
struct RelayTestPeer::Impl : std::enable_shared_from_this<Impl> {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::optional<asio::ssl::context> tls;
  std::unique_ptr<PlainWs> plain;
  std::unique_ptr<TlsWs> secure;
  std::thread thread;
  beast::flat_buffer buffer;
  // Points into the owning RelayTestPeer, whose destructor joins the thread before the log goes
  // away.
  RelayMessageLog* log = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  std::optional<int> closeCode;
  std::atomic<bool> silent{false};
  std::atomic<int> pings{0};

  template <class F>
  void WithWs(F&& f) {
    if (secure)
      f(*secure);
    else if (plain)
      f(*plain);
  }

  // Taking the mutex matters although it guards no data here: a waiter holds it from testing its
  // condition until it sleeps, so this wake-up cannot fall in between and be lost.
  void Notify() {
    std::lock_guard lock(mutex);
    changed.notify_all();
  }

  void End(std::optional<int> code) {
    std::lock_guard lock(mutex);
    ended = true;
    closeCode = code;
    changed.notify_all();
  }

  template <class Ws>
  void Read(Ws& ws) {
    ws.async_read(buffer, [self = shared_from_this(), &ws](beast::error_code ec, std::size_t) {
      if (ec) {
        // The reason holds a code only if the other side sent one in a close frame; a dropped
        // connection gives nullopt.
        const auto reason = ws.reason();
        self->End(reason.code != websocket::close_code::none ? std::optional<int>(reason.code) : std::nullopt);
        return;
      }
      self->log->Add(beast::buffers_to_string(self->buffer.cdata()));
      // async_read appends to the buffer, so without this the next message would arrive with the
      // old one in front.
      self->buffer.consume(self->buffer.size());
      self->Notify();
      self->Read(ws);
    });
  }
};

namespace {

struct Target {
  bool secure = false;
  std::string host;
  std::string port;
  std::string pathAndQuery;
};

std::optional<Target> ParseUrl(std::string_view url) {
  Target t;
  if (url.rfind("wss://", 0) == 0) {
    t.secure = true;
    url.remove_prefix(6);
  } else if (url.rfind("ws://", 0) == 0) {
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  const std::string_view authority = url.substr(0, slash);
  t.pathAndQuery = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  t.host = std::string(authority.substr(0, colon));
  t.port = std::string(authority.substr(colon + 1));
  return t;
}

}  // namespace

// Failures do not throw: a refused upgrade leaves its HTTP status in status_, while a bad URL or a
// failed connection or TLS handshake leaves a text in error_.
RelayTestPeer::RelayTestPeer(std::string url, std::string token, std::string caFile)
    : impl_(std::make_shared<Impl>()) {
  impl_->log = &log_;
  const auto target = ParseUrl(url);
  if (!target) {
    error_ = "not a ws:// or wss:// URL with a port: " + url;
    return;
  }
  try {
    tcp::resolver resolver(impl_->io);
    const auto endpoints = resolver.resolve(target->host, target->port);
    websocket::response_type response;
    auto handshake = [&](auto& ws) {
      // The callback is stored in a stream that Impl owns, so a shared_ptr here would form a cycle
      // and keep Impl alive for good.
      std::weak_ptr<Impl> weak = impl_;
      ws.control_callback([weak](websocket::frame_type kind, beast::string_view) {
        if (kind != websocket::frame_type::ping) return;
        if (auto impl = weak.lock()) {
          ++impl->pings;
          impl->Notify();
        }
      });
      ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
        if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
      }));
      beast::error_code ec;
      ws.handshake(response, target->host + ":" + target->port, target->pathAndQuery, ec);
      if (ec == websocket::error::upgrade_declined) {
        status_ = static_cast<int>(response.result_int());
        return;
      }
      if (ec) throw beast::system_error(ec);
      status_ = 101;
    };
    if (target->secure) {
      impl_->tls.emplace(asio::ssl::context::tls_client);
      impl_->tls->set_verify_mode(asio::ssl::verify_peer);
      if (caFile.empty())
        impl_->tls->set_default_verify_paths();
      else
        impl_->tls->load_verify_file(caFile);
      impl_->secure = std::make_unique<TlsWs>(impl_->io, *impl_->tls);
      // verify_peer checks the chain of trust only; this also ties the certificate to the host
      // being connected to.
      impl_->secure->next_layer().set_verify_callback(asio::ssl::host_name_verification(target->host));
      beast::get_lowest_layer(*impl_->secure).connect(endpoints);
      // Small messages go out at once, as a game client's must (no coalescing behind a delayed ACK).
      beast::get_lowest_layer(*impl_->secure).socket().set_option(asio::ip::tcp::no_delay(true));
      impl_->secure->next_layer().handshake(asio::ssl::stream_base::client);
      handshake(*impl_->secure);
    } else {
      impl_->plain = std::make_unique<PlainWs>(impl_->io);
      beast::get_lowest_layer(*impl_->plain).connect(endpoints);
      beast::get_lowest_layer(*impl_->plain).socket().set_option(asio::ip::tcp::no_delay(true));
      handshake(*impl_->plain);
    }
  } catch (const std::exception& e) {
    error_ = e.what();
    status_ = 0;
    return;
  }
  if (status_ != 101) return;
  // Keeps run() going after the read loop has ended; otherwise a later Write would wait on a
  // handler that nobody runs.
  impl_->work.emplace(impl_->io.get_executor());
  impl_->WithWs([&](auto& ws) { impl_->Read(ws); });
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

// Closing the socket makes the pending read fail, and dropping the work guard then lets run()
// return so the join can finish. No close frame is sent. If the upgrade never succeeded there is
// no thread to stop.
RelayTestPeer::~RelayTestPeer() {
  if (impl_->thread.joinable()) {
    asio::post(impl_->io, [impl = impl_] {
      impl->WithWs([](auto& ws) {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
      });
      impl->work.reset();
    });
    impl_->thread.join();
  }
}

bool RelayTestPeer::open() const {
  std::lock_guard lock(impl_->mutex);
  return status_ == 101 && !impl_->ended;
}

// Blocks until the write has been tried, and ignores its error. It must not be called on the
// peer's own thread, for example from a log observer, since it would wait for itself.
void RelayTestPeer::Write(std::string bytes, bool text) {
  if (status_ != 101 || impl_->silent) return;
  auto done = std::make_shared<std::promise<void>>();
  asio::post(impl_->io, [impl = impl_, bytes = std::move(bytes), text, done]() mutable {
    impl->WithWs([&](auto& ws) {
      ws.text(text);
      beast::error_code ignored;
      ws.write(asio::buffer(bytes), ignored);
    });
    done->set_value();
  });
  done->get_future().wait();
}

void RelayTestPeer::SendText(std::string text) { Write(std::move(text), true); }

void RelayTestPeer::SendBinary(std::string bytes) { Write(std::move(bytes), false); }

void RelayTestPeer::Close(int code) {
  if (status_ != 101 || impl_->silent) return;
  asio::post(impl_->io, [impl = impl_, code] {
    impl->WithWs([&](auto& ws) {
      ws.async_close(websocket::close_reason(static_cast<std::uint16_t>(code)), [](beast::error_code) {});
    });
  });
}

int RelayTestPeer::PingsReceived() const { return impl_->pings.load(); }

void RelayTestPeer::Silence() {
  // The peer's thread stops: nothing is read or answered any more, and the socket stays open.
  impl_->silent = true;
  impl_->io.stop();
}

// The condition runs with the mutex held, so it must not call open or a waiting method of the same
// peer. It is tested again after the wait: an ended connection stops the waiting early, but counts
// as success only if the condition holds.
bool RelayTestPeer::WaitFor(const std::function<bool(const RelayMessageLog&)>& done,
                            std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return done(log_) || impl_->ended; }) && done(log_);
}

// A nullopt means either that the time ran out or that the connection ended without a close code;
// open() tells the two apart.
std::optional<int> RelayTestPeer::WaitClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait_for(lock, timeout, [&] { return impl_->ended; });
  return impl_->closeCode;
}

}  // namespace Zor::Networking::Relay::Testing
