#pragma once
// RelaySocket: one client connection of the match relay, from its read upgrade request on: the admission runs on the
// offload pool (it asks the store), then the refusal's HTTP status goes back without a socket, or the connection is
// upgraded and becomes the relay's peer. Incoming messages are capped at the relay's inbound limit (over it, the
// stream closes with 1009 unread; bad UTF-8 closes with 1007); time-outs other than the handshakes' are the relay's
// own (it pings on its clock). Every operation of the socket runs on the stream's executor; the RelayPeer operations
// post to it from any thread. Text messages are framed here and handed to the RelayOutbox under the WebSocket
// stream: while one write is on its way, everything queued behind it leaves in the next write together. Pings and
// the close go through the WebSocket stream, in queue order. CloseNow (a reader too slow) discards the queue and
// everything after it, and its close frame follows the write on its way. Templated on the byte stream (plain TCP,
// TLS, or a server's own stream type) and on the request's body type.
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelayOutbox.h"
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
        executor_(ws_.get_executor()),
        request_(std::move(request)),
        relay_(relay),
        offload_(std::move(offload)),
        maxInboundBytes_(maxInboundBytes),
        log_(std::move(log)) {}

  /// Admits the request (on the offload pool), then refuses it or upgrades.
  void Start() {
    namespace http = boost::beast::http;
    TakeOutbox();
    if (!boost::beast::websocket::is_upgrade(request_)) return Refuse(400, "a WebSocket upgrade is required");
    const std::string target(request_.target());
    const std::string authorization(request_[http::field::authorization]);
    offload_([self = this->shared_from_this(), target, authorization] {
      auto admission = std::make_shared<MatchRelay::Admission>(self->relay_.Admit(target, authorization));
      boost::asio::post(self->executor_, [self, admission] { self->OnAdmission(*admission); });
    });
  }

  /// Starts with an admission decided already (off the network threads); on the stream's executor.
  void Start(const MatchRelay::Admission& admission) {
    TakeOutbox();
    if (!boost::beast::websocket::is_upgrade(request_)) return Refuse(400, "a WebSocket upgrade is required");
    OnAdmission(admission);
  }

  /// Ends the connection at once (a server stopping): the room hears that it closed and lets go of the socket,
  /// then `done` (if any) runs on the socket's executor. Any thread.
  void Drop(std::function<void()> done = {}) {
    boost::asio::post(executor_, [self = this->shared_from_this(), done = std::move(done)] {
      self->Finish();
      if (done) done();
    });
  }

  // RelayPeer.
  void Send(std::shared_ptr<const std::string> text) override {
    if (discarding_.load(std::memory_order_relaxed)) return;
    queued_ += text->size();
    Queue(Item{Item::Text, std::move(text), 0, {}});
  }
  void Close(int code, std::string_view reason) override {
    Queue(Item{Item::Close, nullptr, code, std::string(reason)});
  }
  void CloseNow(int code, std::string_view reason) override {
    discarding_ = true;
    Queue(Item{Item::CloseNow, nullptr, code, std::string(reason)});
    // The room lets go of the connection now (posted: never from inside the room's own call); the close
    // handshake ends it.
    boost::asio::post(executor_, [self = this->shared_from_this()] {
      if (auto client = std::move(self->client_)) client->OnClosed();
    });
  }
  void Ping() override { Queue(Item{Item::Ping, nullptr, 0, {}}); }
  std::size_t QueuedBytes() const override { return queued_.load(); }

 private:
  // The outbox under the WebSocket stream asks this socket for the frames to write and reports what was written.
  void TakeOutbox() {
    ws_.next_layer().SetOwner([this](std::string& batch, std::size_t room) { return Fill(batch, room); },
                              [this](std::size_t accounted, boost::beast::error_code ec) { OnWritten(accounted, ec); },
                              this->weak_from_this());
  }

  struct Item {
    enum Kind { Text, Close, Ping, CloseNow } kind;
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
      self->WriteNext();  // anything queued during the handshake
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

  // Hands the item to the socket's executor. On the socket's own thread with no hand-off on its way, the item
  // joins the queue at once. Otherwise items wait in `incoming_` for one hand-off that moves them all into the
  // queue: with none on its way, one is dispatched, and every later item rides with it until it has arrived.
  void Queue(Item item) {
    if (!handOff_.load(std::memory_order_acquire) && OnOwnThread()) {
      Take(item);
      WriteNext();
      return;
    }
    {
      std::lock_guard lock(incomingMutex_);
      incoming_.push_back(std::move(item));
      if (handOff_.load(std::memory_order_relaxed)) return;
      handOff_.store(true, std::memory_order_relaxed);
    }
    boost::asio::dispatch(executor_, [self = this->shared_from_this()] { self->Arrive(); });
  }

  // Whether the caller runs on the socket's executor (known for an io_context's executor, plain or wrapped).
  bool OnOwnThread() const {
    using IoExecutor = boost::asio::io_context::executor_type;
    if constexpr (std::is_same_v<std::decay_t<decltype(executor_)>, IoExecutor>) {
      return executor_.running_in_this_thread();
    } else if constexpr (requires { executor_.template target<IoExecutor>(); }) {
      const IoExecutor* io = executor_.template target<IoExecutor>();
      return io && io->running_in_this_thread();
    } else {
      return false;
    }
  }

  void Arrive() {
    std::vector<Item> batch;
    batch.swap(arrived_);
    {
      std::lock_guard lock(incomingMutex_);
      batch.swap(incoming_);
      handOff_.store(false, std::memory_order_release);
    }
    for (auto& item : batch) Take(item);
    batch.clear();
    arrived_.swap(batch);
    WriteNext();
  }

  // One arrived item joins the queue: after CloseNow only its close frame (once), and no more text.
  void Take(Item& item) {
    if (item.kind == Item::CloseNow) {
      if (discarded_) return;
      Discard();
      item.kind = Item::Close;
      queue_.push_back(std::move(item));
    } else if (discarded_) {
      if (item.text) queued_ -= item.text->size();
    } else {
      queue_.push_back(std::move(item));
    }
  }

  // Text at the front of the queue goes to the outbox (it takes it now or with its next write); a ping or the close
  // goes through the WebSocket stream once every message before it has been taken.
  void WriteNext() {
    namespace websocket = boost::beast::websocket;
    if (writing_ || queue_.empty() || closed_) return;
    if (queue_.front().kind == Item::Text) {
      ws_.next_layer().Kick();
      if (closed_ || queue_.empty() || queue_.front().kind == Item::Text) return;
    }
    writing_ = true;
    Item& item = queue_.front();
    auto done = [self = this->shared_from_this()](boost::beast::error_code ec) {
      self->writing_ = false;
      if (self->closed_) return;
      const bool close = self->queue_.front().kind == Item::Close;
      self->queue_.pop_front();
      if (ec || close) {
        self->closed_ = true;
        self->DropQueue();
        if (ec) self->Shut();
        return;
      }
      self->WriteNext();
    };
    if (item.kind == Item::Ping) {
      ws_.async_ping({}, std::move(done));
    } else {
      websocket::close_reason reason(static_cast<std::uint16_t>(item.code));
      reason.reason = item.reason.substr(0, 120);
      ws_.async_close(reason, std::move(done));
    }
  }

  // The outbox's next write takes the text messages at the front of the queue, framed, while the stream is open
  // (after a close frame of the stream's own, nothing more is sent).
  std::size_t Fill(std::string& batch, std::size_t room) {
    std::size_t accounted = 0;
    if (closed_ || !ws_.is_open()) return 0;
    const std::size_t limit = batch.size() + room;
    while (!queue_.empty() && queue_.front().kind == Item::Text) {
      const std::string& text = *queue_.front().text;
      if (!batch.empty() && batch.size() + kFrameHeaderBytes + text.size() > limit) break;
      AppendTextFrame(batch, text);
      accounted += text.size();
      queue_.pop_front();
    }
    return accounted;
  }

  static constexpr std::size_t kFrameHeaderBytes = 10;  // at most

  void OnWritten(std::size_t accounted, boost::beast::error_code ec) {
    queued_ -= accounted;
    if (closed_) return;
    if (ec) {
      closed_ = true;
      DropQueue();
      Shut();
      return;
    }
    WriteNext();
  }

  // Everything queued goes, except a ping or close on its way through the WebSocket stream; whatever arrives later
  // goes too. A close already queued is kept (the first close frame is the one sent).
  void Discard() {
    if (discarded_) return;
    discarded_ = true;
    const std::size_t keep = writing_ ? 1 : 0;
    std::deque<Item> kept;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      Item& item = queue_[i];
      if (item.text) queued_ -= item.text->size();
      if (i < keep || item.kind == Item::Close) kept.push_back(std::move(item));
    }
    queue_.swap(kept);
  }

  void DropQueue() {
    for (const auto& rest : queue_)
      if (rest.text) queued_ -= rest.text->size();
    queue_.clear();
  }

  void Shut() {
    closed_ = true;
    boost::beast::error_code ignored;
    auto& tcp = boost::beast::get_lowest_layer(ws_);
    tcp.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    tcp.socket().close(ignored);
  }

  boost::beast::websocket::stream<RelayOutbox<Stream>> ws_;
  const typename Stream::executor_type executor_;  // the stream's, read from any thread without touching it
  Request request_;
  MatchRelay& relay_;
  Offload offload_;
  std::size_t maxInboundBytes_;
  LogSink log_;
  boost::beast::flat_buffer buffer_;
  std::shared_ptr<RelayClient> client_;
  std::deque<Item> queue_;
  bool writing_ = false;  // a ping or the close is on its way through the WebSocket stream
  bool closed_ = false;
  bool discarded_ = false;  // CloseNow has emptied the queue: later text is dropped on arrival
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> discarding_{false};  // CloseNow was called: later text is not queued
  std::mutex incomingMutex_;
  std::vector<Item> incoming_;  // items handed over from any thread, not in the queue yet
  std::atomic<bool> handOff_{false};  // a hand-off of `incoming_` is on its way to the executor
  std::vector<Item> arrived_;   // the executor's side of `incoming_` (kept for its capacity)
};

}  // namespace Zor::Networking::Relay
