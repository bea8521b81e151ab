/*
 * Runs a WebSocket, plain or over TLS, on a Boost.Asio io_context, with callback methods and task
 * forms built on them. Public methods check the shared state, then post to the context, whose
 * handlers own the streams, send queue and read buffer. Connecting resolves, connects, does TLS
 * for wss and upgrades; text and close frames then leave through one queue. CheckDeadlines judges
 * time limits and the keep-alive and posts the action to take. Failures close the transport, so
 * pending operations complete and report the recorded reason.
 */
#include "engine/net/WebSocketClient.h"

#include <fmt/format.h>
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/net/TrustStore.h"
#include "engine/net/Uri.h"
#include "engine/net/WebSocketIo.h"
#include "engine/net/WebSocketService.h"

namespace engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

std::string_view WebSocketStateName(WebSocketState state) {
  switch (state) {
    case WebSocketState::None:
      return "None";
    case WebSocketState::Connecting:
      return "Connecting";
    case WebSocketState::Open:
      return "Open";
    case WebSocketState::CloseSent:
      return "CloseSent";
    case WebSocketState::CloseReceived:
      return "CloseReceived";
    case WebSocketState::Closed:
      return "Closed";
    case WebSocketState::Aborted:
      return "Aborted";
  }
  // Reached by a value outside the enumeration. Without a default label, compilers can warn when a
  // new state has no case.
  return "Unknown";
}

namespace {

constexpr const char* kAborted = "The WebSocket was aborted.";
constexpr const char* kNotOpen = "The WebSocket is not open.";
constexpr const char* kConnectTimedOut = "The WebSocket connection timed out.";
constexpr const char* kCloseTimedOut = "The WebSocket close handshake timed out.";
constexpr const char* kPeerLost = "The WebSocket peer stopped answering.";

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Counts one operation as external work until its callback has run.
struct WorkCount {
  // Share this through a shared_ptr. A copied WorkCount would call EndExternalWork without a
  // BeginExternalWork of its own.
  WorkCount() { MainThread::BeginExternalWork(); }
  ~WorkCount() { MainThread::EndExternalWork(); }
};

}  // namespace

// The state behind one client. Posted handlers and pending operations hold a shared_ptr to it, so
// it can outlive the WebSocketClient until the last of them has finished.
struct WebSocketClient::Impl : std::enable_shared_from_this<Impl> {
  std::shared_ptr<WebSocketIo> io;  // first: outlives the streams below
  asio::io_context& context;

  // Shared between threads, under `mutex` (state is atomic for cheap reads).
  mutable std::mutex mutex;
  // Nothing sets this back to None, and StartConnect refuses any other state, so one client serves
  // one connection.
  std::atomic<WebSocketState> state{WebSocketState::None};
  HttpHeaders headers;
  double connectTimeout = 30.0;
  double closeTimeout = 5.0;
  double keepAlivePing = WebSocketClient::kDefaultKeepAlivePing;
  double keepAliveGiveUp = WebSocketClient::kDefaultKeepAliveGiveUp;
  // Keep-alive on the main thread: when the peer was last heard (real time), and when our ping went out.
  std::uint64_t heardSeen = 0;
  std::optional<double> lastHeard;
  std::optional<double> pingSentAt;
  // While a pending flag is set, CheckDeadlines enforces the matching limit. A deadline stays
  // empty when the operation began off the main thread, and the next check fills it in.
  bool connectPending = false;
  std::optional<double> connectDeadline;
  bool closePending = false;
  std::optional<double> closeDeadline;
  std::optional<int> closeStatus;
  std::string closeDescription;
  std::string error;

  // Written by the worker, read by the keep-alive check: a count of everything received (control frames, message
  // data, and each new receive, which starts the silence afresh), and whether a receive is pending.
  std::atomic<std::uint64_t> heard{0};
  std::atomic<bool> receiving{false};

  // Worker thread only.
  std::optional<tcp::resolver> resolver;
  // Made for wss only, and declared before the streams so that it is destroyed after the TLS
  // stream that uses it.
  std::optional<asio::ssl::context> tlsContext;
  std::unique_ptr<PlainWs> plain;
  std::unique_ptr<TlsWs> tls;
  // One entry of the send queue: a text message, or a close frame when `close` is set. For a close
  // frame `data` is the reason text and `code` the status; a text message ignores `code`.
  struct Outgoing {
    bool close = false;
    std::string data;
    int code = 1000;
    Done done;
    std::shared_ptr<WorkCount> work;
  };
  // The front entry stays here while it is being written, because the write refers to its data.
  // Appending to a deque does not move the existing elements.
  std::deque<Outgoing> queue;
  bool writing = false;
  bool reading = false;
  beast::flat_buffer readBuffer;
  bool aborted = false;
  bool closeStarted = false;  // our close frame is under way: nothing may be written after it
  // These flags note why the transport was closed, since the pending operations themselves report
  // just a generic error. They must be set before CloseTransport; FailureText reads them.
  bool connectTimedOut = false;
  bool closeTimedOut = false;
  bool pinging = false;
  bool peerLost = false;

  explicit Impl(std::shared_ptr<WebSocketIo> w) : io(std::move(w)), context(io->context) {}

  template <class F>
  void Post(F&& f) {
    asio::post(context, std::forward<F>(f));
  }

  template <class F>
  bool WithWs(F&& f) {
    // DoConnect creates one of the two streams, and they have different types, so `f` has to be
    // generic. The result is false while no stream exists, and then `f` is not called.
    if (tls) {
      f(*tls);
      return true;
    }
    if (plain) {
      f(*plain);
      return true;
    }
    return false;
  }

  void SetState(WebSocketState s) { state.store(s); }

  /// Records the failure that ends the socket (the first one wins) and marks it aborted.
  void Fail(const std::string& text) {
    std::lock_guard lock(mutex);
    // Closing the transport makes other operations fail in turn; keeping the first text stops
    // those later errors from hiding the cause.
    if (error.empty()) error = text;
    // A Closed socket stays Closed, for example when RefuseTooLarge has marked it and sending its
    // close frame then fails.
    if (state.load() != WebSocketState::Closed) state.store(WebSocketState::Aborted);
    connectPending = closePending = false;
  }

  /// Worker: closes the TCP connection (pending operations complete with errors).
  void CloseTransport() {
    // During name resolution there is no socket to close yet, so the resolver has to be cancelled
    // to end the wait.
    if (resolver) resolver->cancel();
    WithWs([](auto& ws) { beast::get_lowest_layer(ws).close(); });
  }

  /// The text for an operation that failed with `ec`.
  std::string FailureText(const beast::error_code& ec) const {
    // The specific reasons come before the general abort, and the library's message is used when
    // this side did not cause the failure.
    if (connectTimedOut) return kConnectTimedOut;
    if (closeTimedOut) return kCloseTimedOut;
    if (peerLost) return kPeerLost;
    if (aborted) return kAborted;
    return ec.message();
  }

  // ---- connect ----
  template <class Ws>
  asio::awaitable<void> Handshake(Ws& ws, const Uri& uri, const HttpHeaders& requestHeaders) {
    // Performs the WebSocket upgrade on a stream that is already connected, and over TLS already
    // encrypted. The references stay valid because DoConnect awaits this coroutine and keeps the
    // values in its own frame.
    beast::get_lowest_layer(ws).expires_never();
    // Time-outs, the keep-alive's included, run on the engine's real-time clock (CheckDeadlines), not in the stream.
    websocket::stream_base::timeout options{};
    options.handshake_timeout = websocket::stream_base::none();
    options.idle_timeout = websocket::stream_base::none();
    options.keep_alive_pings = false;
    ws.set_option(options);
    ws.set_option(websocket::stream_base::decorator([requestHeaders](websocket::request_type& req) {
      req.set(http::field::user_agent, "zor-engine/0.1");
      // set() replaces a field of the same name, so a caller's User-Agent overrides the default,
      // and the last of several headers with one name wins.
      for (const auto& [name, value] : requestHeaders) req.set(name, value);
    }));
    std::string host = uri.HostForUrl();
    // The Host header leaves out a port that is the scheme's default: "ws" with 80 gives "host",
    // with 8080 it gives "host:8080".
    const bool defaultPort = (uri.scheme == "ws" && uri.port == 80) || (uri.scheme == "wss" && uri.port == 443);
    if (!defaultPort) host += ":" + std::to_string(uri.port);
    websocket::response_type response;
    beast::error_code ec;
    co_await ws.async_handshake(response, host, uri.PathAndQuery(), asio::redirect_error(asio::use_awaitable, ec));
    // The server answered with ordinary HTTP, so its status, such as 401, tells more than the
    // library's error text.
    if (ec == websocket::error::upgrade_declined)
      throw WebSocketError(fmt::format("The server returned status code '{}' when status code '101' was expected.",
                                       response.result_int()));
    if (ec) throw beast::system_error(ec);
    // The stream belongs to Impl, so a strong pointer in its callback would form a cycle and
    // neither would be freed.
    std::weak_ptr<Impl> weak = weak_from_this();
    ws.control_callback([weak](websocket::frame_type kind, beast::string_view) {
      auto self = weak.lock();
      if (!self) return;
      ++self->heard;  // a ping, a pong or a close: the peer is alive
      if (kind == websocket::frame_type::close) {
        // Changes Open to CloseReceived and nothing else: after our own close has begun, CloseSent
        // or Closed must stay. A failed exchange overwrites `open`, so it is a fresh local each
        // time.
        WebSocketState open = WebSocketState::Open;
        self->state.compare_exchange_strong(open, WebSocketState::CloseReceived);
      }
    });
  }

  void CheckAborted() const {
    // Called after each awaited step of DoConnect. An abort or time-out can be handled just after
    // an operation has succeeded, and that operation then carries no error of its own.
    if (aborted || connectTimedOut) throw beast::system_error(asio::error::operation_aborted);
  }

  /// Small messages (a few hundred bytes, each awaited before the next) go out when written instead of waiting for
  /// the peer's acknowledgement of the last one (Nagle), which a delayed acknowledgement holds back by up to 40 ms.
  template <class Socket>
  static void SendAtOnce(Socket& socket) {
    beast::error_code ignored;
    // A failure here costs latency but not correctness, so the error is dropped and the connect
    // goes on.
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
  }

  // Takes its arguments by value: the coroutine is still running after StartConnect has returned,
  // so they must live in its frame. The completion handler given to co_spawn keeps Impl alive
  // meanwhile.
  asio::awaitable<void> DoConnect(Uri uri, HttpHeaders requestHeaders, std::string caFile) {
    resolver.emplace(context);
    auto endpoints = co_await resolver->async_resolve(uri.host, std::to_string(uri.port), asio::use_awaitable);
    // The resolver is finished, so from here CloseTransport acts on the stream alone.
    resolver.reset();
    CheckAborted();
    if (uri.scheme == "wss") {
      namespace ssl = asio::ssl;
      tlsContext.emplace(ssl::context::tls_client);
      tlsContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                              ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
      tlsContext->set_verify_mode(ssl::verify_peer);
      // A CA file replaces the system store and is not added to it. A file that cannot be loaded
      // throws, which ends the connect with that error.
      if (caFile.empty())
        tlsContext->set_default_verify_paths();
      else
        tlsContext->load_verify_file(caFile);
      // Stored in the member before connecting, so that CloseTransport can reach the socket and
      // interrupt the steps below.
      tls = std::make_unique<TlsWs>(context, *tlsContext);
      auto& stream = tls->next_layer();
      // make_address fails for a host name and succeeds for an IP address, so an error here means
      // that SNI should be sent.
      beast::error_code notAddress;
      asio::ip::make_address(uri.host, notAddress);
      if (notAddress) SSL_set_tlsext_host_name(stream.native_handle(), uri.host.c_str());  // SNI: names only
      // The chain check alone would accept a valid certificate issued for another host; this also
      // compares the certificate with the host of the URL. It has to be set before the TLS
      // handshake.
      stream.set_verify_callback(ssl::host_name_verification(uri.host));
      co_await beast::get_lowest_layer(*tls).async_connect(endpoints, asio::use_awaitable);
      CheckAborted();
      SendAtOnce(beast::get_lowest_layer(*tls).socket());
      co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
      CheckAborted();
      co_await Handshake(*tls, uri, requestHeaders);
    } else {
      plain = std::make_unique<PlainWs>(context);
      co_await beast::get_lowest_layer(*plain).async_connect(endpoints, asio::use_awaitable);
      CheckAborted();
      SendAtOnce(beast::get_lowest_layer(*plain).socket());
      co_await Handshake(*plain, uri, requestHeaders);
    }
    CheckAborted();
  }

  void StartConnect(std::string url, CancellationToken token, Done done) {
    auto work = std::make_shared<WorkCount>();
    auto self = shared_from_this();
    // For requests refused before any network work: records the failure, then reports it from a
    // posted handler, so the caller's callback does not run inside its own call.
    auto finishEarly = [this, self, work, done](std::string text) {
      Fail(text);
      Post([done, text, work] { done(text); });
    };
    HttpHeaders requestHeaders;
    {
      std::lock_guard lock(mutex);
      if (state.load() != WebSocketState::None) {
        // Reports the misuse without calling Fail, which would mark the connection already in
        // progress as aborted.
        Post([done, work] { done(std::string("The WebSocket has already been started.")); });
        return;
      }
      state.store(WebSocketState::Connecting);
      connectPending = true;
      // The clock is read here on the main thread only; from another thread the deadline waits for
      // the next CheckDeadlines.
      if (MainThread::IsMainThread() && connectTimeout > 0)
        connectDeadline = Time::realtimeSinceStartup() + connectTimeout;
      // Copied under the lock, so headers set after this point do not affect the request.
      requestHeaders = headers;
    }
    const auto uri = Uri::Parse(url);
    if (!uri || (uri->scheme != "ws" && uri->scheme != "wss")) {
      finishEarly("The URL is not a ws:// or wss:// URL: " + url);
      return;
    }
    for (const auto& [name, value] : requestHeaders) {
      // A line break would end the header early and start another one, and a colon in the name
      // would move the split between name and value.
      if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos) {
        finishEarly("A request header has an invalid name or value.");
        return;
      }
    }
    if (token.IsCancellationRequested()) {
      finishEarly(kAborted);
      return;
    }
    // Weak, so a long-lived token does not keep a finished socket alive.
    std::weak_ptr<Impl> weak = self;
    const auto registration = token.Register([weak] {
      if (auto s = weak.lock()) s->AbortNow();
    });
    // The CA file is read now, on the calling thread, so a later SetCaFile does not change this
    // connection.
    asio::co_spawn(context, DoConnect(*uri, std::move(requestHeaders), TrustStore::caFile()),
                   [this, self, work, done, token, registration](std::exception_ptr failure) {
                     token.Unregister(registration);
                     std::optional<std::string> text;
                     // The flags count even without an exception, because an abort may have been
                     // handled after DoConnect's last check.
                     if (failure || aborted || connectTimedOut) {
                       std::string message = kAborted;
                       try {
                         if (failure) std::rethrow_exception(failure);
                       } catch (const beast::system_error& e) {
                         message = FailureText(e.code());
                       } catch (const std::exception& e) {
                         message = aborted ? kAborted : connectTimedOut ? kConnectTimedOut : e.what();
                       }
                       // One of the flags is set in this case, so FailureText picks its text from
                       // them and the empty error code goes unused.
                       if (!failure) message = FailureText({});
                       Fail(message);
                       CloseTransport();
                       text = message;
                     } else {
                       std::lock_guard lock(mutex);
                       connectPending = false;
                       state.store(WebSocketState::Open);
                     }
                     done(text);
                   });
  }

  // ---- send and close ----
  void WriteNext() {
    // Starts the next queued write, one at a time, since the stream allows a single write in
    // progress. The completion handler clears `writing`, removes the front entry, reports it and
    // calls this again, so frames leave in the order they were queued.
    if (writing || queue.empty()) return;
    Outgoing& item = queue.front();
    if (aborted || closeStarted) {
      FailQueue(aborted ? kAborted : kNotOpen);
      return;
    }
    writing = true;
    auto self = shared_from_this();
    if (item.close) {
      closeStarted = true;
      websocket::close_reason reason;
      reason.code = static_cast<std::uint16_t>(item.code);
      // A control frame carries at most 125 bytes and the status code takes two, so the reason is
      // cut to 123 bytes.
      reason.reason.assign(item.data.data(), std::min<std::size_t>(item.data.size(), 123));
      WithWs([&](auto& ws) {
        ws.async_close(reason, [this, self, &ws](beast::error_code ec) {
          writing = false;
          Outgoing done = std::move(queue.front());
          queue.pop_front();
          if (ec) {
            const std::string text = FailureText(ec);
            Fail(text);
            CloseTransport();
            done.done(text);
          } else {
            {
              std::lock_guard lock(mutex);
              closePending = false;
              const auto peer = ws.reason();
              // When the peer's close frame carries no code, the code we sent is reported: closing
              // with 1000 then gives 1000.
              closeStatus = peer.code != websocket::close_code::none ? static_cast<int>(peer.code) : done.code;
              closeDescription.assign(peer.reason.data(), peer.reason.size());
              state.store(WebSocketState::Closed);
            }
            done.done(std::nullopt);
          }
          // Sends queued behind the close frame can no longer go out, so their callbacks are told
          // now.
          FailQueue(kNotOpen);
        });
      });
      return;
    }
    WithWs([&](auto& ws) {
      ws.text(true);
      ws.async_write(asio::buffer(item.data), [this, self](beast::error_code ec, std::size_t) {
        writing = false;
        Outgoing done = std::move(queue.front());
        queue.pop_front();
        if (ec) {
          const std::string text = FailureText(ec);
          Fail(text);
          CloseTransport();
          done.done(text);
          // The transport is gone, so the messages still waiting fail with the same reason as this
          // one.
          FailQueue(text);
          return;
        }
        done.done(std::nullopt);
        WriteNext();
      });
    });
  }

  void FailQueue(const std::string& text) {
    while (!queue.empty()) {
      // The entry leaves the queue before its callback runs, so the callback finds it already
      // removed.
      Outgoing item = std::move(queue.front());
      queue.pop_front();
      item.done(text);
    }
  }

  void Enqueue(Outgoing item) {
    Post([self = shared_from_this(), item = std::move(item)]() mutable {
      // Checked on the worker, where the streams live. Without a stream WriteNext would start
      // nothing, and the callback would never be called.
      if (!self->plain && !self->tls) {
        item.done(std::string(self->aborted ? kAborted : kNotOpen));
        return;
      }
      self->queue.push_back(std::move(item));
      self->WriteNext();
    });
  }

  // ---- receive ----
  void StartReceive(std::size_t maxBytes, Received done) {
    auto work = std::make_shared<WorkCount>();
    Post([this, self = shared_from_this(), maxBytes, done, work] {
      // The stream allows one read at a time, and readBuffer serves a single message, so a second
      // receive is refused and the first goes on.
      if (reading) {
        done(std::nullopt, std::string("A receive operation is already in progress."));
        return;
      }
      const auto s = state.load();
      // Receiving stays possible in CloseSent, because the peer may still send messages before it
      // answers our close frame.
      if (aborted || (s != WebSocketState::Open && s != WebSocketState::CloseSent) || (!plain && !tls)) {
        done(std::nullopt, std::string(aborted ? kAborted : kNotOpen));
        return;
      }
      reading = true;
      receiving = true;
      ++heard;
      readBuffer.clear();
      WithWs([&](auto& ws) {
        // The cap is counted here rather than by the stream: over TLS the stream's own refusal ends in a teardown
        // error that hides the reason.
        ws.read_message_max(0);
        ReadPart(ws, maxBytes, done, work);
      });
    });
  }

  /// Reads the next part of a message, at most one byte past the cap, piece by piece so that the keep-alive hears a
  /// long message arriving; a message over the cap is refused.
  template <class Ws>
  void ReadPart(Ws& ws, std::size_t maxBytes, Received done, std::shared_ptr<WorkCount> work) {
    // With a cap of 4 and 3 bytes buffered, room is 4 + 1 - 3 = 2: a fifth byte can arrive and
    // prove the message too long. A cap of 0 counts as 1. Room stays at least 1, as a buffer over
    // the cap was refused before.
    const std::size_t room = std::max<std::size_t>(maxBytes, 1) + 1 - readBuffer.size();
    ws.async_read_some(readBuffer, room, [this, self = shared_from_this(), &ws, maxBytes, done, work](
                                             beast::error_code ec, std::size_t) {
      ++heard;
      if (!ec && readBuffer.size() > std::max<std::size_t>(maxBytes, 1)) {
        RefuseTooLarge(done);
        return;
      }
      if (!ec && !ws.is_message_done()) {
        // The part did not finish the message, so reading goes on in the same buffer with
        // `reading` still set.
        ReadPart(ws, maxBytes, done, work);
        return;
      }
      reading = false;
      receiving = false;
      if (!ec) {
        WebSocketMessage message;
        message.type = ws.got_text() ? WebSocketMessageType::Text : WebSocketMessageType::Binary;
        message.data = beast::buffers_to_string(readBuffer.data());
        readBuffer.clear();
        done(std::move(message), std::nullopt);
        return;
      }
      // The peer's orderly close is a result and not an error: the receiver gets a Close message,
      // and the status and reason are kept for the accessors.
      if (ec == websocket::error::closed) {
        {
          std::lock_guard lock(mutex);
          const auto peer = ws.reason();
          closeStatus = static_cast<int>(peer.code);
          closeDescription.assign(peer.reason.data(), peer.reason.size());
          closePending = false;
          state.store(WebSocketState::Closed);
        }
        done(WebSocketMessage{WebSocketMessageType::Close, {}}, std::nullopt);
        return;
      }
      const std::string text = FailureText(ec);
      Fail(text);
      CloseTransport();
      done(std::nullopt, text);
    });
  }

  /// A message over the cap: the socket reads as closed with 1009 at once, and the close frame goes out after the
  /// queued sends (the rest of the message is discarded while the close handshake waits for the peer's answer).
  void RefuseTooLarge(const Received& done) {
    reading = false;
    receiving = false;
    readBuffer.clear();
    {
      std::lock_guard lock(mutex);
      closeStatus = 1009;
      closeDescription = "Message too big";
      closePending = true;
      state.store(WebSocketState::Closed);
    }
    Outgoing close;
    close.close = true;
    close.code = 1009;
    close.data = "Message too big";
    close.work = std::make_shared<WorkCount>();
    // No caller waits for this close frame, so its callback does nothing but hold the work count
    // until the entry is gone.
    close.done = [work = close.work](std::optional<std::string>) {};
    // This already runs on the worker, so the entry joins the queue directly, behind sends that
    // are waiting.
    queue.push_back(std::move(close));
    WriteNext();
    done(WebSocketMessage{WebSocketMessageType::TooLarge, {}}, std::nullopt);
  }

  // ---- abort and deadlines ----
  void AbortNow() {
    {
      // May be called from any thread. The state changes at once, so callers see the abort before
      // the worker has closed the connection; the worker-side flag and the transport are left to
      // the posted handler.
      std::lock_guard lock(mutex);
      const auto s = state.load();
      if (s != WebSocketState::Closed) state.store(WebSocketState::Aborted);
      connectPending = closePending = false;
    }
    Post([self = shared_from_this()] {
      self->aborted = true;
      self->CloseTransport();
    });
  }

  /// Worker: sends a keep-alive ping unless one is under way or the socket is closing.
  void SendPing() {
    if (pinging || aborted || closeStarted || state.load() != WebSocketState::Open) return;
    // Asio does not run a completion handler inside the call that starts the operation, so the
    // handler's false cannot be overwritten by this true. Without a stream the flag stays false.
    pinging = WithWs([&](auto& ws) {
      ws.async_ping({}, [this, self = shared_from_this()](beast::error_code) { pinging = false; });
    });
  }

  /// Main thread, under the mutex: after `keepAlivePing` seconds without a sound from the peer while a receive is
  /// pending, a ping goes out; when nothing at all arrives within `keepAliveGiveUp` seconds after it, the peer is
  /// given up. Returns what the worker is to do.
  enum class KeepAlive { Nothing, Ping, GiveUp };
  KeepAlive CheckKeepAlive(double now) {
    // Zero or a negative value for either setting turns the keep-alive off.
    if (state.load() != WebSocketState::Open || keepAlivePing <= 0 || keepAliveGiveUp <= 0) return KeepAlive::Nothing;
    const std::uint64_t count = heard.load();
    // Pongs are noticed while a read is running, so without a pending receive silence proves
    // nothing and the count starts again. Any change in `heard` restarts it too.
    if (!receiving.load() || count != heardSeen || !lastHeard) {
      heardSeen = count;
      lastHeard = now;
      pingSentAt.reset();
      return KeepAlive::Nothing;
    }
    // With a ping after 20 s and a give-up after 10 s, a peer last heard at 100 gets a ping at 120
    // and is given up at 130. Anything heard in between clears pingSentAt above.
    if (pingSentAt) {
      if (now < *pingSentAt + keepAliveGiveUp) return KeepAlive::Nothing;
      pingSentAt.reset();
      return KeepAlive::GiveUp;
    }
    if (now < *lastHeard + keepAlivePing) return KeepAlive::Nothing;
    pingSentAt = now;
    return KeepAlive::Ping;
  }

  // Decides under the mutex and acts after releasing it. The reason flags belong to the worker, so
  // they are set in posted handlers, just before the transport is closed; the operation that then
  // fails reports the time-out.
  void CheckDeadlines(double now) {
    bool connectExpired = false, closeExpired = false;
    KeepAlive keepAlive = KeepAlive::Nothing;
    {
      std::lock_guard lock(mutex);
      keepAlive = CheckKeepAlive(now);
      if (connectPending && connectTimeout > 0) {
        // The operation began on another thread, so its full time-out is counted from this first
        // check.
        if (!connectDeadline) connectDeadline = now + connectTimeout;
        if (now >= *connectDeadline) {
          connectPending = false;
          connectExpired = true;
        }
      }
      if (closePending && closeTimeout > 0) {
        if (!closeDeadline) closeDeadline = now + closeTimeout;
        if (now >= *closeDeadline) {
          closePending = false;
          closeExpired = true;
          state.store(WebSocketState::Aborted);
        }
      }
    }
    if (connectExpired)
      Post([self = shared_from_this()] {
        self->connectTimedOut = true;
        self->CloseTransport();
      });
    if (closeExpired)
      Post([self = shared_from_this()] {
        self->closeTimedOut = true;
        self->CloseTransport();
      });
    if (keepAlive == KeepAlive::Ping) Post([self = shared_from_this()] { self->SendPing(); });
    if (keepAlive == KeepAlive::GiveUp)
      Post([self = shared_from_this()] {
        // The pending receive and any queued sends fail with this text, as on any lost connection.
        self->peerLost = true;
        self->Fail(kPeerLost);
        self->CloseTransport();
      });
  }
};

// Impl is defined in this source file, so other source files holding an Impl reference reach it
// through these two functions.
void WebSocketCheckDeadlines(WebSocketClient::Impl& impl, double now) { impl.CheckDeadlines(now); }
void WebSocketAbortForShutdown(WebSocketClient::Impl& impl) { impl.AbortNow(); }

WebSocketClient::WebSocketClient() {
  auto& service = WebSocketService::Current();
  impl_ = std::make_shared<Impl>(service.io());
  service.Register(impl_);
}

WebSocketClient::~WebSocketClient() {
  // A live connection is aborted. A finished one may still hold its TCP connection, so that is
  // closed on the worker, with the handler keeping Impl alive. A socket that was never started has
  // nothing to close.
  const auto s = impl_->state.load();
  if (s != WebSocketState::None && s != WebSocketState::Closed && s != WebSocketState::Aborted)
    impl_->AbortNow();
  else if (s != WebSocketState::None)
    impl_->Post([impl = impl_] { impl->CloseTransport(); });
}

void WebSocketClient::SetRequestHeader(std::string name, std::string value) {
  std::lock_guard lock(impl_->mutex);
  impl_->headers.emplace_back(std::move(name), std::move(value));
}

void WebSocketClient::SetConnectTimeout(double seconds) {
  std::lock_guard lock(impl_->mutex);
  impl_->connectTimeout = seconds;
}

void WebSocketClient::SetCloseTimeout(double seconds) {
  std::lock_guard lock(impl_->mutex);
  impl_->closeTimeout = seconds;
}

void WebSocketClient::SetKeepAlive(double pingAfterSeconds, double giveUpAfterSeconds) {
  std::lock_guard lock(impl_->mutex);
  impl_->keepAlivePing = pingAfterSeconds;
  impl_->keepAliveGiveUp = giveUpAfterSeconds;
}

// For this and the other callback forms, `done` runs on the thread that runs the io_context, so it
// must not assume the main thread.
void WebSocketClient::ConnectAsync(std::string url, CancellationToken token, Done done) {
  impl_->StartConnect(std::move(url), std::move(token), std::move(done));
}

void WebSocketClient::SendTextAsync(std::string text, Done done) {
  // An early answer for a socket that is not open. The state may still change before the worker
  // gets to the message, so Enqueue and WriteNext check again.
  if (impl_->state.load() != WebSocketState::Open) {
    impl_->Post([done = std::move(done), work = std::make_shared<WorkCount>()] { done(std::string(kNotOpen)); });
    return;
  }
  Impl::Outgoing item;
  item.data = std::move(text);
  item.work = std::make_shared<WorkCount>();
  item.done = [done = std::move(done), work = item.work](std::optional<std::string> e) { done(std::move(e)); };
  impl_->Enqueue(std::move(item));
}

void WebSocketClient::ReceiveAsync(std::size_t maxBytes, Received done) {
  impl_->StartReceive(maxBytes, std::move(done));
}

void WebSocketClient::CloseAsync(int status, std::string description, Done done) {
  auto work = std::make_shared<WorkCount>();
  {
    std::lock_guard lock(impl_->mutex);
    const auto s = impl_->state.load();
    // The peer has already begun or completed the close, so there is nothing left to send and the
    // call succeeds.
    if (s == WebSocketState::Closed || s == WebSocketState::CloseReceived) {
      impl_->Post([done, work] { done(std::nullopt); });
      return;
    }
    if (s != WebSocketState::Open) {
      impl_->Post([done, work] { done(std::string(kNotOpen)); });
      return;
    }
    // Set under the same lock as the check, so of two simultaneous calls one sends the frame and
    // the other gets the not-open error. New sends are refused from here on, while those already
    // queued go out before the close frame.
    impl_->state.store(WebSocketState::CloseSent);
    impl_->closePending = true;
    if (MainThread::IsMainThread() && impl_->closeTimeout > 0)
      impl_->closeDeadline = Time::realtimeSinceStartup() + impl_->closeTimeout;
  }
  Impl::Outgoing item;
  item.close = true;
  item.code = status;
  item.data = std::move(description);
  item.work = work;
  item.done = [done = std::move(done), work](std::optional<std::string> e) { done(std::move(e)); };
  impl_->Enqueue(std::move(item));
}

void WebSocketClient::Abort() { impl_->AbortNow(); }

WebSocketState WebSocketClient::state() const { return impl_->state.load(); }

// Counts more than frames: each receive started and each read step completed adds one as well.
std::uint64_t WebSocketClient::framesHeard() const { return impl_->heard.load(); }

std::optional<int> WebSocketClient::closeStatus() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->closeStatus;
}

std::string WebSocketClient::closeStatusDescription() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->closeDescription;
}

std::string WebSocketClient::error() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

// ---- task forms ----
namespace {

// Aborts the socket when the token is cancelled, for the life of one awaited operation.
struct CancelScope {
  // Cancelling ends the whole socket, not just the awaited operation, so a cancelled Receive
  // leaves no usable connection. The weak pointer keeps the token from prolonging the socket's
  // life.
  CancelScope(const std::shared_ptr<WebSocketClient::Impl>& impl, CancellationToken t) : token(std::move(t)) {
    id = token.Register([weak = std::weak_ptr<WebSocketClient::Impl>(impl)] {
      if (auto s = weak.lock()) s->AbortNow();
    });
  }
  ~CancelScope() { token.Unregister(id); }
  CancellationToken token;
  std::uint64_t id = 0;
};

std::exception_ptr AsError(const std::string& text) { return std::make_exception_ptr(WebSocketError(text)); }

// The callback that finishes `done` with the operation's error, if any.
auto Finisher(CompletionSource<void> done) {
  // `done` is a copy that must share its state with the one being awaited; the callback completes
  // it from the worker.
  return [done](std::optional<std::string> e) mutable {
    if (e)
      done.SetException(AsError(*e));
    else
      done.SetResult();
  };
}

// Awaits one operation; a socket error after the token was cancelled reads as a cancellation.
template <class T>
Task<T> AwaitOperation(CompletionSource<T> done, CancellationToken token) {
  // An operation that finished before the cancellation keeps its result; only a WebSocketError is
  // replaced.
  try {
    if constexpr (std::is_void_v<T>) {
      co_await done;
    } else {
      co_return co_await done;
    }
  } catch (const WebSocketError&) {
    if (token.IsCancellationRequested()) throw OperationCanceled();
    throw;
  }
}

}  // namespace

Task<void> WebSocketClient::Connect(std::string url, CancellationToken token) {
  // Thrown before the socket is touched, so a token cancelled beforehand leaves the client
  // unstarted.
  token.ThrowIfCancellationRequested();
  CompletionSource<void> done;
  // No CancelScope here: StartConnect registers the token itself and unregisters it when the
  // connect ends.
  ConnectAsync(std::move(url), token, Finisher(done));
  co_await AwaitOperation(done, token);
}

Task<void> WebSocketClient::SendText(std::string text, CancellationToken token) {
  token.ThrowIfCancellationRequested();
  // Lives in the coroutine frame, so the token is unregistered when the operation ends, by result
  // or by exception.
  CancelScope scope(impl_, token);
  CompletionSource<void> done;
  SendTextAsync(std::move(text), Finisher(done));
  co_await AwaitOperation(done, token);
}

Task<WebSocketMessage> WebSocketClient::Receive(std::size_t maxBytes, CancellationToken token) {
  token.ThrowIfCancellationRequested();
  CancelScope scope(impl_, token);
  CompletionSource<WebSocketMessage> done;
  ReceiveAsync(maxBytes, [done](std::optional<WebSocketMessage> m, std::optional<std::string> e) mutable {
    // Close and TooLarge arrive here as messages, so callers must check the type; exceptions are
    // left for failures.
    if (m)
      done.SetResult(std::move(*m));
    else
      done.SetException(AsError(e.value_or(kAborted)));
  });
  co_return co_await AwaitOperation(done, token);
}

Task<void> WebSocketClient::Close(int status, std::string description, CancellationToken token) {
  token.ThrowIfCancellationRequested();
  CancelScope scope(impl_, token);
  CompletionSource<void> done;
  CloseAsync(status, std::move(description), Finisher(done));
  co_await AwaitOperation(done, token);
}

}  // namespace engine
