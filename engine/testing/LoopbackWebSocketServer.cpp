/*
 * Accepts TCP connections through a LoopbackListener and runs one coroutine for each: an optional
 * TLS handshake, the HTTP upgrade request, the accept decision, then a loop that reads messages
 * and calls the handlers. Sends take the other direction: they are posted from the calling thread
 * to the io thread, where a per-connection queue writes them one at a time. The lists of
 * connections and upgrade requests are shared with callers under a mutex. Handlers and TLS context
 * must be in place before the listener starts, as sessions read them without a lock.
 */
#include "engine/testing/LoopbackWebSocketServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <optional>

#include "engine/testing/LoopbackListener.h"
#include "engine/testing/LoopbackTls.h"

namespace engine::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Outgoing {
  enum Kind { Text, Binary, CloseFrame } kind;
  std::string data;
  int code = 1000;
};

template <class Stream>
class ConnectionImpl final : public LoopbackWebSocketConnection,
                             public std::enable_shared_from_this<ConnectionImpl<Stream>> {
 public:
  template <class... Args>
  ConnectionImpl(int id, HttpServerRequest request, std::shared_ptr<tcp::socket> socket,
                 std::shared_ptr<void> keepAlive, Args&&... args)
      : socket_(std::move(socket)), keepAlive_(std::move(keepAlive)), ws_(std::forward<Args>(args)...) {
    id_ = id;
    request_ = std::move(request);
  }
  websocket::stream<Stream>& ws() { return ws_; }
  void CountPing() { ++pings_; }

  void SendText(std::string text) override { Queue({Outgoing::Text, std::move(text)}); }
  void SendBinary(std::string bytes) override { Queue({Outgoing::Binary, std::move(bytes)}); }
  void Close(int code, std::string reason) override { Queue({Outgoing::CloseFrame, std::move(reason), code}); }
  void Drop() override {
    asio::post(socket_->get_executor(), [self = this->shared_from_this()] {
      beast::error_code ec;
      self->socket_->close(ec);
    });
  }

 private:
  // Posting moves the item to the io thread, the only one that touches queue_, writing_ and
  // closing_, so they need no lock. The captured shared pointer keeps the connection alive until
  // the item has been taken over.
  void Queue(Outgoing item) {
    asio::post(socket_->get_executor(), [self = this->shared_from_this(), item = std::move(item)]() mutable {
      self->queue_.push_back(std::move(item));
      if (!self->writing_) self->WriteNext();
    });
  }
  // Starts the write of the front item; its completion calls back here, so at most one write is in
  // flight, as Beast requires. writing_ stays true in between, and items queued meanwhile just
  // wait their turn.
  void WriteNext() {
    if (queue_.empty() || closing_) {
      writing_ = false;
      return;
    }
    writing_ = true;
    auto self = this->shared_from_this();
    // The item stays in the queue while its bytes are being sent: push_back on a deque leaves this
    // reference valid, and only the completion pops it.
    Outgoing& item = queue_.front();
    auto done = [self](beast::error_code ec, std::size_t = 0) {
      self->queue_.pop_front();
      if (ec) {
        self->queue_.clear();
        self->writing_ = false;
        return;
      }
      self->WriteNext();
    };
    if (item.kind == Outgoing::CloseFrame) {
      // Set before the close starts, so nothing queued behind the close frame is ever written.
      closing_ = true;
      websocket::close_reason reason;
      reason.code = static_cast<std::uint16_t>(item.code);
      // A control frame carries at most 125 bytes and the code takes 2, which leaves 123: a
      // 200-byte reason is cut to its first 123 bytes.
      const std::size_t length = std::min<std::size_t>(item.data.size(), 123);
      reason.reason.assign(item.data.data(), length);
      ws_.async_close(reason, [self](beast::error_code) {
        self->queue_.clear();
        self->writing_ = false;
      });
      return;
    }
    ws_.text(item.kind == Outgoing::Text);
    ws_.async_write(asio::buffer(item.data), done);
  }

  // Members are destroyed in reverse order, so ws_ goes before the socket and the TLS stream it
  // refers to.
  std::shared_ptr<tcp::socket> socket_;
  std::shared_ptr<void> keepAlive_;  // the TLS stream under ws_, when there is one
  websocket::stream<Stream> ws_;
  std::deque<Outgoing> queue_;
  bool writing_ = false;
  bool closing_ = false;
};

}  // namespace

struct LoopbackWebSocketServer::Impl {
  LoopbackListener listener;  // first: its io context, and the sessions in it, go last
  std::optional<asio::ssl::context> tls;
  Handlers handlers;
  // Guards all, upgrades and nextId.
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Connection>> all;
  std::vector<HttpServerRequest> upgrades;
  int nextId = 1;

  template <class Stream>
  asio::awaitable<void> Serve(std::shared_ptr<tcp::socket> socket, std::shared_ptr<void> keepAlive,
                              Stream& httpStream) {
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    co_await http::async_read(httpStream, buffer, req, asio::use_awaitable);
    HttpServerRequest in;
    in.method = std::string(req.method_string());
    in.target = std::string(req.target());
    const auto q = in.target.find('?');
    // Without a '?' q is npos and the whole target is the path; "/chat?room=1" gives path "/chat"
    // and query "room=1".
    in.path = in.target.substr(0, q);
    if (q != std::string::npos) in.query = in.target.substr(q + 1);
    for (auto& field : req) in.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    {
      std::lock_guard lock(mutex);
      // Recorded before the decision, so refused requests are listed too.
      upgrades.push_back(in);
    }
    // A request that is no WebSocket upgrade gets 400 without the accept handler being asked.
    int status = websocket::is_upgrade(req) ? 101 : 400;
    if (status == 101 && handlers.accept) status = handlers.accept(in);
    if (status != 101) {
      http::response<http::string_body> res{static_cast<http::status>(status), req.version()};
      res.body() = "refused";
      res.keep_alive(false);
      res.prepare_payload();
      co_await http::async_write(httpStream, res, asio::use_awaitable);
      co_return;
    }
    int id;
    {
      std::lock_guard lock(mutex);
      // Taken before the handshake: if that fails, the number is used up and no connection is
      // listed under it.
      id = nextId++;
    }
    auto conn = std::make_shared<ConnectionImpl<Stream&>>(id, std::move(in), socket, keepAlive, httpStream);
    auto& ws = conn->ws();
    // A message above 64 MiB makes the read fail, which onClose sees as code 1006.
    ws.read_message_max(64 * 1024 * 1024);
    if (buffer.size() > 0) co_return;  // a client never sends frames before the handshake answer
    co_await ws.async_accept(req, asio::use_awaitable);
    // The callback is stored inside the stream that the connection owns, so it holds a plain
    // pointer; a shared one would keep the connection alive for ever.
    ws.control_callback([conn = conn.get()](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::ping) conn->CountPing();
    });
    {
      std::lock_guard lock(mutex);
      all.push_back(conn);
    }
    if (handlers.onOpen) handlers.onOpen(*conn);
    beast::flat_buffer message;
    while (true) {
      beast::error_code ec;
      message.clear();
      co_await ws.async_read(message, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        if (handlers.onClose) {
          if (ec == websocket::error::closed)
            handlers.onClose(*conn, ws.reason().code,
                             std::string(ws.reason().reason.data(), ws.reason().reason.size()));
          else
            handlers.onClose(*conn, 1006, {});
        }
        co_return;
      }
      // Binary messages are read and dropped without a callback.
      if (ws.got_text() && handlers.onText) handlers.onText(*conn, beast::buffers_to_string(message.data()));
      if (conn->readingPaused()) {
        // Waits on a timer that never expires in practice instead of returning, because a return
        // would let Session close the socket.
        asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
        co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        co_return;
      }
    }
  }

  asio::awaitable<void> Session(std::shared_ptr<tcp::socket> socket) {
    // A failed handshake or read, or a handler that throws, ends just this connection and still
    // reaches the close below.
    try {
      if (tls) {
        // The TLS stream is shared with the connection, which may outlive this session.
        using TlsStream = beast::ssl_stream<tcp::socket&>;
        auto stream = std::make_shared<TlsStream>(*socket, *tls);
        co_await stream->async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        co_await Serve(socket, stream, *stream);
      } else {
        co_await Serve(socket, nullptr, *socket);
      }
    } catch (const std::exception&) {
    }
    beast::error_code ec;
    socket->close(ec);
  }
};

LoopbackWebSocketServer::LoopbackWebSocketServer(Handlers handlers)
    : LoopbackWebSocketServer(Options{}, std::move(handlers)) {}

LoopbackWebSocketServer::LoopbackWebSocketServer(Options options, Handlers handlers) : impl_(std::make_shared<Impl>()) {
  auto& impl = *impl_;
  impl.handlers = std::move(handlers);
  if (options.certificates) impl.tls.emplace(MakeServerTlsContext(*options.certificates));
  // Comes last because it starts the io thread. The session lambda holds a plain reference, since
  // the listener is part of Impl and a shared pointer would form a cycle; impl_ is passed as the
  // weak owner.
  impl.listener.Start(
      options.lifetimeSeconds, [&impl](std::shared_ptr<tcp::socket> socket) { return impl.Session(std::move(socket)); },
      impl_);
}

LoopbackWebSocketServer::~LoopbackWebSocketServer() { Stop(); }

int LoopbackWebSocketServer::port() const { return impl_->listener.port(); }

std::string LoopbackWebSocketServer::url(std::string_view pathAndQuery) const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->listener.port()) +
         std::string(pathAndQuery);
}

std::vector<std::shared_ptr<LoopbackWebSocketConnection>> LoopbackWebSocketServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->all;
}

std::vector<HttpServerRequest> LoopbackWebSocketServer::upgradeRequests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

void LoopbackWebSocketServer::Stop() { impl_->listener.Stop(); }

}  // namespace engine::testing
