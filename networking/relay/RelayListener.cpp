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
  void Track(const std::shared_ptr<SessionHandle>& session) {
    std::lock_guard lock(mutex);
    std::erase_if(sessions, [](const std::weak_ptr<SessionHandle>& s) { return s.expired(); });
    sessions.push_back(session);
  }

  asio::io_context& io;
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

/// One connection: the upgrade, then the WebSocket as the relay's peer. Every socket operation runs on the
/// connection's strand; the RelayPeer operations post to it.
template <class Stream>
class Session final : public RelayPeer, public SessionHandle, public std::enable_shared_from_this<Session<Stream>> {
 public:
  template <class... Args>
  Session(std::shared_ptr<RelayListener::Impl> listener, Args&&... args)
      : listener_(std::move(listener)), ws_(std::forward<Args>(args)...) {}

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      ReadRequest();
    } else {
      beast::get_lowest_layer(ws_).expires_after(kRequestTime);
      ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                       [self = this->shared_from_this()](beast::error_code ec) {
                                         if (ec) return self->Shut();
                                         self->ReadRequest();
                                       });
    }
  }

  // RelayPeer.
  void Send(std::shared_ptr<const std::string> text) override {
    queued_ += text->size();
    Queue(Item{Item::Text, std::move(text), 0, {}});
  }
  void Close(int code, std::string_view reason) override {
    Queue(Item{Item::Close, nullptr, code, std::string(reason)});
  }
  void Ping() override { Queue(Item{Item::Ping, nullptr, 0, {}}); }
  std::size_t QueuedBytes() const override { return queued_.load(); }

  void Drop() override {
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

 private:
  struct Item {
    enum Kind { Text, Close, Ping } kind;
    std::shared_ptr<const std::string> text;
    int code;
    std::string reason;
  };

  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(0);
    beast::get_lowest_layer(ws_).expires_after(kRequestTime);
    http::async_read(ws_.next_layer(), buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->Shut();
                       self->OnRequest();
                     });
  }

  void OnRequest() {
    request_ = parser_->release();
    if (!websocket::is_upgrade(request_)) return Refuse(400, "a WebSocket upgrade is required");
    const std::string target(request_.target());
    const std::string authorization(request_[http::field::authorization]);
    auto listener = listener_;
    listener->offload([self = this->shared_from_this(), listener, target, authorization] {
      auto admission = std::make_shared<MatchRelay::Admission>(listener->relay.Admit(target, authorization));
      asio::post(self->ws_.get_executor(), [self, admission] { self->OnAdmission(*admission); });
    });
  }

  void Refuse(int status, const std::string& reason) {
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status),
                                                                        request_.version());
    response->set(http::field::content_type, "text/plain");
    response->keep_alive(false);
    response->body() = reason + "\n";
    response->prepare_payload();
    http::async_write(ws_.next_layer(), *response,
                      [self = this->shared_from_this(), response](beast::error_code, std::size_t) { self->Shut(); });
  }

  void OnAdmission(const MatchRelay::Admission& admission) {
    if (listener_->stopped) return Shut();
    if (admission.status != 101) {
      listener_->Log("zor-server: relay refused an upgrade with " + std::to_string(admission.status) + " (" +
                     admission.reason + ")");
      return Refuse(admission.status, admission.reason);
    }
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(5);  // the upgrade and the closing handshake
    timeouts.idle_timeout = websocket::stream_base::none();  // the relay pings on its own clock
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "zor-server relay"); }));
    ws_.read_message_max(listener_->options.maxInboundBytes);
    ws_.auto_fragment(false);
    std::weak_ptr<Session> weak = this->shared_from_this();
    ws_.control_callback([weak](websocket::frame_type, beast::string_view) {
      if (auto self = weak.lock())
        if (self->client_) self->client_->OnHeard();
    });
    ws_.async_accept(request_, [self = this->shared_from_this(), admission](beast::error_code ec) {
      if (ec) return self->Shut();
      self->client_ = self->listener_->relay.Open(admission, self);
      if (!self->client_) {
        self->Close(1000, "room ended");
        return;
      }
      self->Read();
    });
  }

  void Read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Finish();
      if (self->client_) {
        const auto data = self->buffer_.cdata();
        if (self->ws_.got_text())
          self->client_->OnText(std::string_view(static_cast<const char*>(data.data()), data.size()));
        else
          self->client_->OnBinary();
      }
      self->buffer_.consume(self->buffer_.size());
      self->Read();
    });
  }

  void Finish() {
    // An oversized message (1009) or bad UTF-8 (1007) has already been answered by the stream's own close.
    if (auto client = std::move(client_)) client->OnClosed();
    Shut();
  }

  void Queue(Item item) {
    asio::post(ws_.get_executor(), [self = this->shared_from_this(), item = std::move(item)]() mutable {
      self->queue_.push_back(std::move(item));
      self->WriteNext();
    });
  }

  void WriteNext() {
    if (writing_ || queue_.empty() || closed_) return;
    writing_ = true;
    Item& item = queue_.front();
    auto self = this->shared_from_this();
    auto done = [self](beast::error_code ec, std::size_t = 0) {
      self->writing_ = false;
      Item finished = std::move(self->queue_.front());
      self->queue_.pop_front();
      if (finished.text) self->queued_ -= finished.text->size();
      if (ec || finished.kind == Item::Close) {
        self->closed_ = true;
        for (const auto& rest : self->queue_)
          if (rest.text) self->queued_ -= rest.text->size();
        self->queue_.clear();
        if (ec) {
          beast::error_code ignored;
          beast::get_lowest_layer(self->ws_).socket().close(ignored);
        }
        return;
      }
      self->WriteNext();
    };
    switch (item.kind) {
      case Item::Text:
        ws_.text(true);
        ws_.async_write(asio::buffer(*item.text), done);
        break;
      case Item::Ping:
        ws_.async_ping({}, [done](beast::error_code ec) { done(ec); });
        break;
      case Item::Close: {
        websocket::close_reason reason(static_cast<std::uint16_t>(item.code));
        reason.reason = item.reason.substr(0, 120);
        ws_.async_close(reason, [done](beast::error_code ec) { done(ec); });
        break;
      }
    }
  }

  void Shut() {
    closed_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  std::shared_ptr<RelayListener::Impl> listener_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::request<http::empty_body> request_;
  std::shared_ptr<RelayClient> client_;
  std::deque<Item> queue_;
  bool writing_ = false;
  bool closed_ = false;
  std::atomic<std::size_t> queued_{0};
};

}  // namespace

void RelayListener::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(io), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (self->stopped) return;
    if (!ec) {
      std::shared_ptr<SessionHandle> handle;
      if (self->options.tls) {
        auto session = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(self, std::move(socket),
                                                                                       *self->options.tls);
        session->Start();
        handle = session;
      } else {
        auto session = std::make_shared<Session<beast::tcp_stream>>(self, std::move(socket));
        session->Start();
        handle = session;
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
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen(asio::socket_base::max_listen_connections);
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->Accept();
  impl_->ScheduleTick();
  return impl_->port;
}

void RelayListener::Stop() {
  if (impl_->stopped.exchange(true)) return;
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
