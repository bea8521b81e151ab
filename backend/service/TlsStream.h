#pragma once

#include "backend/service/TcpStream.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zor::Backend::Service {

// TLS over a TcpStream with no buffer pair between the session and the socket: records are sent from the session's
// buffer in one system call each, and received bytes go from one receive buffer straight into the session. An
// operation that cannot go on receives (one receive at a time; other operations needing bytes wait for it) or
// waits for the socket to become writable, on the stream's io_context. Reads, writes, the handshake and the
// shutdown may run at once (a read pending while a write goes), on the stream's own thread, from an io_context
// that one thread runs; a read may have to write (and a write read) to go on, and waits for that.
// Time-outs are the TcpStream's (expires_after on Tcp()): a wait still pending at its deadline closes the socket
// and its operation fails with beast::error::timeout. Errors: the peer's close_notify ends reads with
// asio::error::eof, a connection cut without one with ssl::error::stream_truncated, a socket error as itself.
// Not movable (the session refers to it); the session, with the bytes received for it, can go to another stream.
class TlsStream {
public:
    using executor_type = TcpStream::executor_type;
    struct SessionFree {
        void operator()(SSL* session) const { SSL_free(session); }
    };
    using Session = std::unique_ptr<SSL, SessionFree>;
    // The most a gathered write of several buffers copies into one record.
    static constexpr std::size_t kRecordBytes = 16 * 1024;
    // What one receive takes from the socket at most (a whole record and then some).
    static constexpr std::size_t kInboxBytes = 17 * 1024;

    // A new session with `context`'s settings over `tcp`; async_handshake must run before any read or write.
    TlsStream(TcpStream tcp, SSL_CTX* context);
    // The session of `from` (with no operation pending), with what it has received, over `tcp`: the same
    // connection's socket, served from another io_context. `from` is left without a session and fails every
    // operation after.
    TlsStream(TcpStream tcp, TlsStream& from);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    executor_type get_executor() { return tcp_.get_executor(); }
    TcpStream& Tcp() { return tcp_; }
    // Whether a record has been read in part: application bytes of it wait in the session.
    bool HoldsUnreadRecord() const;

    template <class Token>
    auto async_handshake(boost::asio::ssl::stream_base::handshake_type role, Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
            [this, role](auto handler) {
                Start<false>([role](TlsStream& s, boost::system::error_code& ec,
                                    std::size_t&) { return s.HandshakeStep(role, ec); },
                             std::move(handler));
            },
            token);
    }
    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token)
    {
        const boost::asio::mutable_buffer into = FirstOf<boost::asio::mutable_buffer>(buffers);
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this, into](auto handler) {
                Start<true>([into](TlsStream& s, boost::system::error_code& ec,
                                   std::size_t& n) { return s.ReadStep(into, n, ec); },
                            std::move(handler));
            },
            token);
    }
    // Writes one buffer whole (a record at a time), or the first kRecordBytes of several gathered into one record.
    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token)
    {
        const boost::asio::const_buffer from = Gather(buffers);
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this, from](auto handler) {
                Start<true>([from](TlsStream& s, boost::system::error_code& ec,
                                   std::size_t& n) { return s.WriteStep(from, n, ec); },
                            std::move(handler));
            },
            token);
    }
    // Sends the close_notify and waits for the peer's (success), or for the connection's end (stream_truncated).
    template <class Token>
    auto async_shutdown(Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
            [this](auto handler) {
                Start<false>([](TlsStream& s, boost::system::error_code& ec,
                                std::size_t&) { return s.ShutdownStep(ec); },
                             std::move(handler));
            },
            token);
    }

    // WebSocket close hooks (found by argument-dependent lookup): the TLS shutdown, then the TCP layer's, as Beast
    // closes its own TLS stream; the error is the first of the two.
    friend void teardown(boost::beast::role_type role, TlsStream& stream, boost::system::error_code& ec)
    {
        stream.ShutdownOnce(ec);
        boost::system::error_code tcp;
        using boost::beast::websocket::teardown;
        teardown(role, stream.tcp_, ec ? tcp : ec);
    }
    template <class Handler>
    friend void async_teardown(boost::beast::role_type role, TlsStream& stream, Handler&& handler)
    {
        boost::asio::async_compose<Handler, void(boost::system::error_code)>(TeardownOp(stream, role), handler,
                                                                              stream.get_executor());
    }

private:
    enum class Want { Nothing, Read, Write };
    enum class Waited { Nothing, Receive, Writable, Receiver };
    using Clock = TcpStream::Clock;
    using Timer = boost::asio::basic_waitable_timer<Clock, boost::asio::wait_traits<Clock>, executor_type>;
    struct Bio;

    // One step of an operation: Nothing once it is done (`ec` holds how), or what the socket must become first.
    Want HandshakeStep(boost::asio::ssl::stream_base::handshake_type role, boost::system::error_code& ec);
    Want ReadStep(boost::asio::mutable_buffer into, std::size_t& n, boost::system::error_code& ec);
    Want WriteStep(boost::asio::const_buffer from, std::size_t& n, boost::system::error_code& ec);
    Want ShutdownStep(boost::system::error_code& ec);
    // The close_notify, if the socket takes it now (the blocking teardown's).
    void ShutdownOnce(boost::system::error_code& ec);
    // Whether the session can go on (a socket open and a session); `ec` says why not.
    bool Usable(boost::system::error_code& ec);
    // The outcome of a session call that returned `result` (> 0: done).
    Want Settle(int result, boost::system::error_code& ec);
    // A wait is to start (the deadline, if any, is watched) / has ended with `ec`: what the operation fails with.
    void BeginWait();
    boost::system::error_code EndWait(boost::system::error_code ec);
    // The receive into `inbox_` ended: its bytes (or the connection's end) are there for the session; the operations
    // that waited for it go on. The error the receiving operation fails with, if any.
    boost::system::error_code Received(boost::system::error_code ec, std::size_t n);
    boost::asio::mutable_buffer Inbox();
    bool InboxHolds() const { return inboxBegin_ < inboxEnd_; }
    // An operation waiting for the receive under way.
    struct Parked {
        virtual ~Parked() = default;
        virtual void Resume() = 0;
    };
    template <class Self>
    struct ParkedOf final : Parked {
        explicit ParkedOf(Self s) : self(std::move(s)) {}
        void Resume() override { boost::asio::post(std::move(self)); }
        Self self;
    };
    void Watch(Clock::time_point deadline);
    void OnDeadline();

    // An operation: its step until done, waiting on the socket between steps; the handler never runs inside the
    // initiating call.
    template <class Step, bool Sized>
    class Op {
    public:
        Op(TlsStream& stream, Step step) : stream_(stream), step_(std::move(step)) {}
        template <class Self>
        void operator()(Self& self, boost::system::error_code waited = {}, std::size_t received = 0)
        {
            if (state_ == State::Posted) {
                return Complete(self);
            }
            if (state_ == State::Waiting) {
                if (waitedFor_ == Waited::Receive) {
                    waited = stream_.Received(waited, received);
                }
                waited = stream_.EndWait(waited);
                if (waited) {
                    ec_ = waited;
                    n_ = 0;
                    return Complete(self);
                }
            }
            const Want want = step_(stream_, ec_, n_);
            if (want == Want::Nothing) {
                if (state_ == State::Starting) {
                    state_ = State::Posted;
                    return boost::asio::post(std::move(self));
                }
                return Complete(self);
            }
            state_ = State::Waiting;
            stream_.BeginWait();
            if (want == Want::Write) {
                waitedFor_ = Waited::Writable;
                return stream_.tcp_.socket().async_wait(boost::asio::socket_base::wait_write, std::move(self));
            }
            if (stream_.receiving_) {
                waitedFor_ = Waited::Receiver;
                stream_.parked_.push_back(std::make_unique<ParkedOf<Self>>(std::move(self)));
                return;
            }
            waitedFor_ = Waited::Receive;
            stream_.receiving_ = true;
            stream_.tcp_.socket().async_receive(stream_.Inbox(), std::move(self));
        }

    private:
        enum class State { Starting, Waiting, Posted };
        template <class Self>
        void Complete(Self& self)
        {
            if constexpr (Sized) {
                self.complete(ec_, n_);
            } else {
                self.complete(ec_);
            }
        }

        TlsStream& stream_;
        Step step_;
        State state_ = State::Starting;
        Waited waitedFor_ = Waited::Nothing;
        boost::system::error_code ec_;
        std::size_t n_ = 0;
    };
    template <bool Sized, class Step, class Handler>
    void Start(Step step, Handler&& handler)
    {
        using Signature = std::conditional_t<Sized, void(boost::system::error_code, std::size_t),
                                             void(boost::system::error_code)>;
        boost::asio::async_compose<Handler, Signature>(Op<Step, Sized>(*this, std::move(step)), handler,
                                                       get_executor());
    }

    struct TeardownOp {
        TeardownOp(TlsStream& s, boost::beast::role_type r) : stream(s), role(r) {}
        TlsStream& stream;
        boost::beast::role_type role;
        int stage = 0;
        boost::system::error_code first;
        template <class Self>
        void operator()(Self& self, boost::system::error_code ec = {})
        {
            if (stage == 0) {
                stage = 1;
                return stream.async_shutdown(std::move(self));
            }
            if (stage == 1) {
                stage = 2;
                first = ec;
                using boost::beast::websocket::async_teardown;
                return async_teardown(role, stream.tcp_, std::move(self));
            }
            self.complete(first ? first : ec);
        }
    };

    // The first non-empty buffer of a sequence (a read fills one buffer).
    template <class Buffer, class Buffers>
    static Buffer FirstOf(const Buffers& buffers)
    {
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            const Buffer piece(*it);
            if (piece.size() != 0) {
                return piece;
            }
        }
        return Buffer();
    }
    // One buffer of a sequence, or the first kRecordBytes of several copied into `gather_`.
    template <class Buffers>
    boost::asio::const_buffer Gather(const Buffers& buffers)
    {
        const auto end = boost::asio::buffer_sequence_end(buffers);
        auto it = boost::asio::buffer_sequence_begin(buffers);
        while (it != end && boost::asio::const_buffer(*it).size() == 0) {
            ++it;
        }
        if (it == end) {
            return {};
        }
        const boost::asio::const_buffer first(*it);
        auto next = it;
        ++next;
        while (next != end && boost::asio::const_buffer(*next).size() == 0) {
            ++next;
        }
        if (next == end || first.size() >= kRecordBytes) {
            return first;
        }
        gather_.clear();
        for (; it != end && gather_.size() < kRecordBytes; ++it) {
            const boost::asio::const_buffer piece(*it);
            gather_.append(static_cast<const char*>(piece.data()), std::min(piece.size(), kRecordBytes - gather_.size()));
        }
        return boost::asio::buffer(gather_);
    }

    TcpStream tcp_;
    Session session_;
    std::string gather_;          // a gathered write's bytes
    std::unique_ptr<char[]> inbox_;  // received bytes the session has not taken yet: [inboxBegin_, inboxEnd_)
    std::size_t inboxBegin_ = 0, inboxEnd_ = 0;
    bool receiving_ = false;      // a receive into `inbox_` is under way
    std::vector<std::unique_ptr<Parked>> parked_;  // operations waiting for it
    int socketError_ = 0;         // the last session call's socket error (errno), 0 if none
    bool eof_ = false;            // the peer ended the connection (a read found its end)
    bool timedOut_ = false;       // the deadline closed the socket
    int waits_ = 0;               // socket waits pending
    std::optional<Timer> timer_;  // watches the deadline of pending waits (made at the first one)
    Clock::time_point watched_ = Clock::time_point::max();  // what the timer is set to, max(): not set
    std::shared_ptr<int> alive_;  // the timer's handler runs only while this stream lives
};

} // namespace Zor::Backend::Service
