#pragma once
// RelaySocket: one client connection of the match relay, from its read upgrade request on: the admission runs on the
// offload pool (it asks the store), then the refusal's HTTP status goes back without a socket, or the connection is
// upgraded and becomes the relay's peer. Incoming messages are capped at the relay's inbound limit (over it, the
// stream closes with 1009 unread; bad UTF-8 closes with 1007); time-outs other than the handshakes' are the relay's
// own (it pings on its clock). Every operation of the socket runs on the stream's executor; the RelayPeer operations
// post to it from any thread. Templated on the byte stream (plain TCP, TLS, or a server's own stream type) and on
// the request's body type.
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelayPeer.h"

namespace Zor::Networking::Relay {

template <class Stream, class Request>
class RelaySocket final : public RelayPeer, public std::enable_shared_from_this<RelaySocket<Stream, Request>> {
 public:
  /// Runs blocking work (the admission) away from the network threads.
  using Offload = std::function<void(std::function<void()>)>;
  using LogSink = std::function<void(const std::string&)>;

  RelaySocket(Stream stream, Request request, MatchRelay& relay, Offload offload, std::size_t maxInboundBytes,
              LogSink log)
      : ws_(std::move(stream)),
        request_(std::move(request)),
        relay_(relay),
        offload_(std::move(offload)),
        maxInboundBytes_(maxInboundBytes),
        log_(std::move(log)) {}

  /// Admits the request (on the offload pool), then refuses it or upgrades.
  void Start() {
    namespace http = boost::beast::http;
    if (!boost::beast::websocket::is_upgrade(request_)) return Refuse(400, "a WebSocket upgrade is required");
    const std::string target(request_.target());
    const std::string authorization(request_[http::field::authorization]);
    offload_([self = this->shared_from_this(), target, authorization] {
      auto admission = std::make_shared<MatchRelay::Admission>(self->relay_.Admit(target, authorization));
      boost::asio::post(self->ws_.get_executor(), [self, admission] { self->OnAdmission(*admission); });
    });
  }

  /// Starts with an admission decided already (off the network threads); on the stream's executor.
  void Start(const MatchRelay::Admission& admission) {
    if (!boost::beast::websocket::is_upgrade(request_)) return Refuse(400, "a WebSocket upgrade is required");
    OnAdmission(admission);
  }

  /// Ends the connection at once (a server stopping): the room hears that it closed and lets go of the socket,
  /// then `done` (if any) runs on the socket's executor. Any thread.
  void Drop(std::function<void()> done = {}) {
    boost::asio::post(ws_.get_executor(), [self = this->shared_from_this(), done = std::move(done)] {
      self->Finish();
      if (done) done();
    });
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

 private:
  struct Item {
    enum Kind { Text, Close, Ping } kind;
    std::shared_ptr<const std::string> text;
    int code;
    std::string reason;
  };

  void Refuse(int status, const std::string& reason) {
    namespace http = boost::beast::http;
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status),
                                                                        request_.version());
    response->set(http::field::content_type, "text/plain");
    response->keep_alive(false);
    response->body() = reason + "\n";
    response->prepare_payload();
    http::async_write(ws_.next_layer(), *response,
                      [self = this->shared_from_this(), response](boost::beast::error_code, std::size_t) {
                        self->Shut();
                      });
  }

  void OnAdmission(const MatchRelay::Admission& admission) {
    namespace websocket = boost::beast::websocket;
    if (admission.status != 101) {
      if (log_)
        log_("relay refused an upgrade with " + std::to_string(admission.status) + " (" +
             admission.reason + ")");
      return Refuse(admission.status, admission.reason);
    }
    boost::beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(5);    // the upgrade and the closing handshake
    timeouts.idle_timeout = websocket::stream_base::none();  // the relay pings on its own clock
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
      response.set(boost::beast::http::field::server, "zor-server relay");
    }));
    ws_.read_message_max(maxInboundBytes_);
    ws_.auto_fragment(false);
    std::weak_ptr<RelaySocket> weak = this->shared_from_this();
    ws_.control_callback([weak](websocket::frame_type, boost::beast::string_view) {
      if (auto self = weak.lock())
        if (self->client_) self->client_->OnHeard();
    });
    ws_.async_accept(request_, [self = this->shared_from_this(), admission](boost::beast::error_code ec) {
      if (ec) return self->Shut();
      self->client_ = self->relay_.Open(admission, self);
      if (!self->client_) return self->Close(1000, "room ended");
      self->Read();
    });
  }

  void Read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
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

  // Hands the item to the socket's executor. With no hand-off of an earlier item still on its way, it is
  // dispatched: already on the socket's own thread, it joins the queue at once (nothing can be ahead of it);
  // otherwise it is posted, and every later item is posted behind it until it has arrived.
  void Queue(Item item) {
    auto arrive = [self = this->shared_from_this(), item = std::move(item)]() mutable {
      self->inFlight_.fetch_sub(1, std::memory_order_acq_rel);
      self->queue_.push_back(std::move(item));
      self->WriteNext();
    };
    if (inFlight_.fetch_add(1, std::memory_order_acq_rel) == 0)
      boost::asio::dispatch(ws_.get_executor(), std::move(arrive));
    else
      boost::asio::post(ws_.get_executor(), std::move(arrive));
  }

  void WriteNext() {
    namespace websocket = boost::beast::websocket;
    if (writing_ || queue_.empty() || closed_) return;
    writing_ = true;
    Item& item = queue_.front();
    auto done = [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t = 0) {
      self->writing_ = false;
      Item finished = std::move(self->queue_.front());
      self->queue_.pop_front();
      if (finished.text) self->queued_ -= finished.text->size();
      if (ec || finished.kind == Item::Close) {
        self->closed_ = true;
        for (const auto& rest : self->queue_)
          if (rest.text) self->queued_ -= rest.text->size();
        self->queue_.clear();
        if (ec) self->Shut();
        return;
      }
      self->WriteNext();
    };
    switch (item.kind) {
      case Item::Text:
        ws_.text(true);
        ws_.async_write(boost::asio::buffer(*item.text), done);
        break;
      case Item::Ping:
        ws_.async_ping({}, [done](boost::beast::error_code ec) mutable { done(ec); });
        break;
      case Item::Close: {
        websocket::close_reason reason(static_cast<std::uint16_t>(item.code));
        reason.reason = item.reason.substr(0, 120);
        ws_.async_close(reason, [done](boost::beast::error_code ec) mutable { done(ec); });
        break;
      }
    }
  }

  void Shut() {
    closed_ = true;
    boost::beast::error_code ignored;
    auto& tcp = boost::beast::get_lowest_layer(ws_);
    tcp.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    tcp.socket().close(ignored);
  }

  boost::beast::websocket::stream<Stream> ws_;
  Request request_;
  MatchRelay& relay_;
  Offload offload_;
  std::size_t maxInboundBytes_;
  LogSink log_;
  boost::beast::flat_buffer buffer_;
  std::shared_ptr<RelayClient> client_;
  std::deque<Item> queue_;
  bool writing_ = false;
  bool closed_ = false;
  std::atomic<std::size_t> queued_{0};
  std::atomic<int> inFlight_{0};  // items handed to the executor that have not joined the queue yet
};

}  // namespace Zor::Networking::Relay
