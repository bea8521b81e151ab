/*
 * Accepts TCP connections, takes each through an optional TLS handshake and one HTTP request, then
 * hands the stream and that request to a RelaySocket. Impl holds the acceptor, the timer that
 * drives the relay and a list of weak session handles; handlers in flight share ownership of it,
 * so it can outlive the RelayListener. Each connection has its own strand, so its handlers do not
 * overlap even when several threads run the io context. Stop raises a flag that the accept and
 * tick handlers check before they go on.
 */
#include "networking/relay/RelayListener.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelaySocket.h"

namespace Zor::Networking::Relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr std::uint32_t kHeaderLimit = 8192;

/// What a session's socket layer can be told from outside its strand.
class SessionHandle {
 public:
  virtual ~SessionHandle() = default;
  virtual void Drop() = 0;
};

}  // namespace

struct RelayListener::Impl : std::enable_shared_from_this<Impl> {
  Impl(asio::io_context& context, MatchRelay& r, Options o, Offload off, LogSink l)
      : io(context), relay(r), options(std::move(o)), offload(std::move(off)), log(std::move(l)),
        acceptor(asio::make_strand(context)), ticker(context) {}

  void Accept();
  void ScheduleTick();
  void Log(const std::string& line) const {
    if (log) log(line);
  }
  // Keeps weak references, so the list does not prolong a session's life. Expired entries are
  // swept out at each accepted connection, which stops the list from growing with every connection
  // ever made.
  void Track(const std::shared_ptr<SessionHandle>& session) {
    std::lock_guard lock(mutex);
    std::erase_if(sessions, [](const std::weak_ptr<SessionHandle>& s) { return s.expired(); });
    sessions.push_back(session);
  }

  asio::io_context& io;
  // Held by reference, so the relay must outlive the handlers still pending on `io`, not just the
  // RelayListener.
  MatchRelay& relay;
  Options options;
  Offload offload;
  LogSink log;
  tcp::acceptor acceptor;
  asio::steady_timer ticker;
  std::atomic<bool> stopped{false};
  int port = 0;
  std::mutex mutex;
  std::vector<std::weak_ptr<SessionHandle>> sessions;
};

namespace {

/// One accepted connection up to its upgrade request: the TLS handshake (when secure) and the request, within
/// 10 s; then the relay's socket takes it over.
template <class Stream>
class Handshake final : public SessionHandle, public std::enable_shared_from_this<Handshake<Stream>> {
 public:
  using Request = http::request<http::empty_body>;

  template <class... Args>
  Handshake(std::shared_ptr<RelayListener::Impl> listener, Args&&... args)
      : listener_(std::move(listener)), stream_(std::forward<Args>(args)...), executor_(stream_.get_executor()) {}

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // object. The pending operation's handler then keeps it alive.
  void Start() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      ReadRequest();
    } else {
      beast::get_lowest_layer(stream_).expires_after(kRequestTime);
      stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (ec) return self->Shut();
        self->ReadRequest();
      });
    }
  }

  void Drop() override {
    // The caller may be on another thread, so the work is posted to the connection's executor;
    // `handedOver_` and the stream are touched there without a lock.
    asio::post(executor_, [self = this->shared_from_this()] {
      if (!self->handedOver_) return self->Shut();
      if (auto socket = self->socket_.lock()) socket->Drop();
    });
  }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // A request that announces a body fails the read, as does one over the header limit, and the
    // connection closes without an HTTP answer.
    parser_->body_limit(0);
    // Sets the deadline anew, so over TLS the handshake and the request have up to 10 s each. On
    // expiry the read ends with an error and leads to Shut.
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Shut();
      self->handedOver_ = true;
      auto socket = std::make_shared<RelaySocket<Stream, Request>>(
          std::move(self->stream_), self->parser_->release(), self->listener_->relay, self->listener_->offload,
          self->listener_->options.maxInboundBytes, self->listener_->log);
      self->socket_ = socket;
      socket->Start();
    });
  }

  void Shut() {
    // Closes the TCP socket directly, with no TLS shutdown. An operation still pending then fails
    // and its handler comes here again, which is harmless because the error is ignored.
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

  std::shared_ptr<RelayListener::Impl> listener_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::weak_ptr<RelaySocket<Stream, Request>> socket_;
  typename Stream::executor_type executor_;  // kept apart: the stream moves to the socket
  bool handedOver_ = false;
};

}  // namespace

void RelayListener::Impl::Accept() {
  // The strand given here becomes the new socket's executor; the handler itself runs on the
  // acceptor's strand.
  acceptor.async_accept(asio::make_strand(io), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (self->stopped) return;
    if (!ec) {
      std::shared_ptr<SessionHandle> handle;
      if (self->options.tls) {
        auto handshake = std::make_shared<Handshake<beast::ssl_stream<beast::tcp_stream>>>(self, std::move(socket),
                                                                                           *self->options.tls);
        handshake->Start();
        handle = handshake;
      } else {
        auto handshake = std::make_shared<Handshake<beast::tcp_stream>>(self, std::move(socket));
        handshake->Start();
        handle = handshake;
      }
      self->Track(handle);
    }
    self->Accept();
  });
}

void RelayListener::Impl::ScheduleTick() {
  ticker.expires_after(std::chrono::milliseconds(options.tickIntervalMs));
  ticker.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->stopped) return;
    // The next wait is armed only after Tick returns, so ticks never overlap and a slow one delays
    // the next instead of piling up.
    self->relay.Tick();
    self->ScheduleTick();
  });
}

RelayListener::RelayListener(asio::io_context& io, MatchRelay& relay, Options options, Offload offload, LogSink log)
    : impl_(std::make_shared<Impl>(io, relay, std::move(options), std::move(offload), std::move(log))) {}

RelayListener::~RelayListener() { Stop(); }

int RelayListener::Start() {
  const tcp::endpoint endpoint(asio::ip::make_address(impl_->options.address),
                               static_cast<unsigned short>(impl_->options.port));
  impl_->acceptor.open(endpoint.protocol());
  // Has to precede bind to take effect; it lets a restarted server bind while old connections
  // linger in TIME_WAIT.
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen(asio::socket_base::max_listen_connections);
  // Read back after bind, since a configured port of 0 is replaced by the kernel's choice. A
  // failure in any step above throws before an asynchronous operation has begun.
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->Accept();
  impl_->ScheduleTick();
  return impl_->port;
}

void RelayListener::Stop() {
  // The exchange lets only the first call through, so the destructor may follow an explicit Stop.
  if (impl_->stopped.exchange(true)) return;
  // Closing on the acceptor's strand keeps it from racing with Accept re-arming. The pending
  // accept then completes, sees `stopped` and does not start another.
  asio::post(impl_->acceptor.get_executor(), [impl = impl_] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
  });
  asio::post(impl_->io, [impl = impl_] { impl->ticker.cancel(); });
  std::vector<std::weak_ptr<SessionHandle>> sessions;
  {
    std::lock_guard lock(impl_->mutex);
    sessions.swap(impl_->sessions);
  }
  for (const auto& weak : sessions)
    if (auto session = weak.lock()) session->Drop();
}

int RelayListener::Port() const { return impl_->port; }

}  // namespace Zor::Networking::Relay
