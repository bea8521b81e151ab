#pragma once
// RelayOutbox: a byte-stream layer under a server's WebSocket stream that keeps at most one write in flight to the
// stream below and gathers everything written meanwhile into the next one, so that messages queued behind a write
// leave together (over TLS: in full records, one system call each) instead of one write per frame.
//
// Two writers share it, in one order: the WebSocket stream above (its handshake answer, pings, pongs and close
// frames, through async_write_some) and the owner, which frames its own messages: whenever a write is to start,
// the owner's Fill callback appends whole frames to the batch. A write of the stream above is taken whole, so no
// frame of one writer can land inside a frame of the other; it completes once its bytes are written. Teardown (the
// end of a close handshake) waits until everything before it is written. Every operation runs on the stream's
// executor; the stream below needs async_read_some, async_write_some and (async_)teardown.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zor::Networking::Relay {

/// Appends one final WebSocket text frame of `payload` to `out`: unmasked (a server's) without `mask`, else masked
/// with those four bytes (a client's). The header takes at most 10 bytes, 14 with a mask.
inline void AppendTextFrame(std::string& out, std::string_view payload, const unsigned char* mask = nullptr) {
  const std::uint64_t size = payload.size();
  const char maskBit = mask ? static_cast<char>(0x80) : 0;
  char header[14];
  std::size_t length = 2;
  header[0] = static_cast<char>(0x81);
  if (size < 126) {
    header[1] = static_cast<char>(maskBit | static_cast<char>(size));
  } else if (size <= 0xFFFF) {
    header[1] = static_cast<char>(maskBit | 126);
    header[2] = static_cast<char>(size >> 8);
    header[3] = static_cast<char>(size);
    length = 4;
  } else {
    header[1] = static_cast<char>(maskBit | 127);
    for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<char>(size >> (56 - 8 * i));
    length = 10;
  }
  if (!mask) {
    out.append(header, length);
    out.append(payload);
    return;
  }
  for (std::size_t i = 0; i < 4; ++i) header[length + i] = static_cast<char>(mask[i]);
  out.append(header, length + 4);
  const std::size_t at = out.size();
  out.append(payload);
  char* bytes = out.data() + at;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ mask[i & 3]);
  }
}

template <class Next>
class RelayOutbox {
 public:
  using executor_type = typename Next::executor_type;
  /// Appends the owner's next whole frames to the batch, up to `room` more bytes (one frame at least when the batch
  /// is empty); returns the bytes it accounts.
  using Fill = std::function<std::size_t(std::string& batch, std::size_t room)>;
  /// A write ended: the bytes Fill accounted in it, and its error.
  using Written = std::function<void(std::size_t accounted, boost::system::error_code ec)>;

  /// The owner's frames taken into one write (one full TLS record); more stay with the owner, shared, until the
  /// next. A larger frame goes alone.
  static constexpr std::size_t kBatchBytes = 16 * 1024;
  /// Buffer capacity an idle outbox keeps.
  static constexpr std::size_t kIdleBytes = 16 * 1024;

  template <class... Args>
  explicit RelayOutbox(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() { return next_.get_executor(); }
  Next& next_layer() { return next_; }

  /// Sets the owner's callbacks and what a write keeps alive (the owner of this stream); before the first write.
  void SetOwner(Fill fill, Written written, std::weak_ptr<void> keepAlive) {
    fill_ = std::move(fill);
    written_ = std::move(written);
    keepAlive_ = std::move(keepAlive);
  }
  /// Starts a write if none is in flight and something waits (the owner's frames or the stream's bytes).
  void Kick() {
    if (writing_ || completing_ || failed_) return;
    sending_.clear();
    sending_.swap(pending_);
    inFlight_.swap(waiting_);
    const std::size_t accounted = fill_ ? fill_(sending_, kBatchBytes) : 0;
    if (sending_.empty()) {  // idle: a quiet connection keeps no large buffer
      if (sending_.capacity() > kIdleBytes) std::string().swap(sending_);
      if (pending_.capacity() > kIdleBytes) std::string().swap(pending_);
      RunParkedTeardown();
      return;
    }
    writing_ = true;
    boost::asio::async_write(next_, boost::asio::buffer(sending_),
                             [this, accounted, hold = keepAlive_.lock()](boost::system::error_code ec, std::size_t) {
                               OnWritten(accounted, ec);  // `hold` outlives the waiters it completes
                             });
  }
  /// Whether a write is in flight or bytes wait for one.
  bool Busy() const { return writing_ || !pending_.empty(); }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const Buffers& b) {
          const std::size_t size = boost::asio::buffer_size(b);
          auto ex = boost::asio::get_associated_executor(handler, get_executor());
          if (failed_ || size == 0) {
            boost::asio::post(ex, [handler = std::move(handler), ec = failed_]() mutable {
              std::move(handler)(ec, std::size_t{0});
            });
            return;
          }
          for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it) {
            const boost::asio::const_buffer piece(*it);
            pending_.append(static_cast<const char*>(piece.data()), piece.size());
          }
          waiting_.push_back(MakeWaiter(
              [handler = std::move(handler), size](boost::system::error_code ec) mutable {
                std::move(handler)(ec, ec ? std::size_t{0} : size);
              },
              std::move(ex)));
          Kick();
        },
        token, buffers);
  }

  // WebSocket close hooks (found by argument-dependent lookup): after what is queued, the stream below's own.
  friend void teardown(boost::beast::role_type role, RelayOutbox& stream, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_, ec);
  }
  template <class Handler>
  friend void async_teardown(boost::beast::role_type role, RelayOutbox& stream, Handler&& handler) {
    auto ex = boost::asio::get_associated_executor(handler, stream.get_executor());
    auto waiter = MakeWaiter(
        [&stream, role, handler = std::forward<Handler>(handler)](boost::system::error_code) mutable {
          using boost::beast::websocket::async_teardown;
          async_teardown(role, stream.next_, std::move(handler));
        },
        std::move(ex));
    if (stream.Busy() && !stream.failed_) {
      stream.parkedTeardown_ = std::move(waiter);
      return;
    }
    waiter->Complete({});
  }

 private:
  // One parked completion, invoked on its handler's executor.
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void Complete(boost::system::error_code ec) = 0;
  };
  template <class F, class Executor>
  struct WaiterOf final : Waiter {
    WaiterOf(F f, Executor ex) : f(std::move(f)), ex(std::move(ex)) {}
    void Complete(boost::system::error_code ec) override {
      boost::asio::dispatch(ex, [f = std::move(f), ec]() mutable { f(ec); });
    }
    F f;
    Executor ex;
  };
  template <class F, class Executor>
  static std::unique_ptr<Waiter> MakeWaiter(F f, Executor ex) {
    return std::make_unique<WaiterOf<F, Executor>>(std::move(f), std::move(ex));
  }

  void OnWritten(std::size_t accounted, boost::system::error_code ec) {
    writing_ = false;
    if (ec) failed_ = ec;
    if (sending_.capacity() > 2 * kBatchBytes) std::string().swap(sending_);
    std::vector<std::unique_ptr<Waiter>> done;
    done.swap(inFlight_);
    if (failed_) {  // nothing more goes out: what waits fails with it
      for (auto& w : waiting_) done.push_back(std::move(w));
      waiting_.clear();
      pending_.clear();
    }
    // The owner and the waiters may write again from here; that joins the next write, started below.
    completing_ = true;
    if (written_) written_(accounted, ec);
    for (auto& w : done) w->Complete(failed_);
    completing_ = false;
    Kick();
    if (failed_) RunParkedTeardown();
  }

  void RunParkedTeardown() {
    if (auto waiter = std::move(parkedTeardown_)) waiter->Complete({});
  }

  Next next_;
  Fill fill_;
  Written written_;
  std::weak_ptr<void> keepAlive_;
  std::string pending_;  // the stream's own bytes for the next write
  std::string sending_;  // the write in flight
  std::vector<std::unique_ptr<Waiter>> waiting_;   // the stream's writes in `pending_`
  std::vector<std::unique_ptr<Waiter>> inFlight_;  // the stream's writes in `sending_`
  std::unique_ptr<Waiter> parkedTeardown_;
  bool writing_ = false;
  bool completing_ = false;
  boost::system::error_code failed_;
};

}  // namespace Zor::Networking::Relay
