#pragma once

#include "backend/service/TcpStream.h"
#include "backend/service/TlsStream.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace Zor::Backend::Service {

// One connection's byte stream, plain TCP or TLS over TCP, behind one type: Beast's HTTP reads and writes and a
// websocket::stream<HttpStream> work on either. Time-outs are set on the TCP layer (Socket().expires_after). A
// stream can move to another io_context between operations (MoveTo), its TLS session with it.
class HttpStream {
public:
    // The TCP layer (see TcpStream).
    using Tcp = TcpStream;
    // TLS reading and writing the socket itself; a write of several buffers (a WebSocket frame's header and
    // payload) becomes one TLS record.
    using Tls = TlsStream;
    using executor_type = Tcp::executor_type;

    // A plain stream.
    explicit HttpStream(Tcp tcp) : stream_(std::in_place_type<Tcp>, std::move(tcp)) {}
    // A TLS stream with `tls`'s settings; AsyncHandshake must run before any read or write.
    HttpStream(Tcp tcp, boost::asio::ssl::context& tls)
        : stream_(std::in_place_type<TlsPtr>, std::make_unique<Tls>(std::move(tcp), tls.native_handle()))
    {
    }

    executor_type get_executor() { return Socket().get_executor(); }
    bool Secure() const { return std::holds_alternative<TlsPtr>(stream_); }
    // The TCP layer under either form: time-outs, shutdown and close.
    Tcp& Socket() { return Secure() ? std::get<TlsPtr>(stream_)->Tcp() : std::get<Tcp>(stream_); }

    // The same connection, served from `io` from now on: the socket, and the TLS session with what it holds, move
    // to a new stream and this one is left closed. Call it on the stream's own thread with no operation pending
    // and no time-out set. Nothing (this stream unchanged) when it cannot move: the session holds part of a
    // record not read yet, or the socket cannot be handed over.
    std::optional<HttpStream> MoveTo(boost::asio::io_context& io)
    {
        auto* tls = std::get_if<TlsPtr>(&stream_);
        if (tls != nullptr && (*tls)->HoldsUnreadRecord()) {
            return std::nullopt;
        }
        auto& from = Socket().socket();
        boost::system::error_code ec;
        const auto protocol = from.local_endpoint(ec).protocol();
        if (ec) {
            return std::nullopt;
        }
        const auto handle = from.release(ec);
        if (ec) {
            return std::nullopt;
        }
        Tcp tcp(Tcp::socket_type(io, protocol, handle));
        if (tls == nullptr) {
            return HttpStream(std::move(tcp));
        }
        // The session goes with the socket (it writes that descriptor, whoever serves it) and what it received.
        return HttpStream(std::make_unique<Tls>(std::move(tcp), **tls));
    }
    // Beast finds the lowest layer (the TCP stream) through this.
    Tcp& next_layer() { return Socket(); }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token)
    {
        return Transfer(buffers, std::forward<Token>(token), [](auto& stream, const Buffers& b, auto handler) {
            stream.async_read_some(b, std::move(handler));
        });
    }
    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token)
    {
        return Transfer(buffers, std::forward<Token>(token), [](auto& stream, const Buffers& b, auto handler) {
            stream.async_write_some(b, std::move(handler));
        });
    }

    // The TLS handshake in the given role; completes at once, without error, on a plain stream.
    template <class Token>
    auto AsyncHandshake(boost::asio::ssl::stream_base::handshake_type role, Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
            [this, role](auto handler) {
                if (auto* tls = std::get_if<TlsPtr>(&stream_)) {
                    (*tls)->async_handshake(role, std::move(handler));
                } else {
                    boost::asio::post(get_executor(), [handler = std::move(handler)]() mutable {
                        std::move(handler)(boost::system::error_code{});
                    });
                }
            },
            token);
    }

    // WebSocket close hooks (found by argument-dependent lookup): forwarded to the stream underneath.
    friend void teardown(boost::beast::role_type role, HttpStream& stream, boost::system::error_code& ec)
    {
        stream.Visit([&](auto& inner) {
            using boost::beast::websocket::teardown;
            teardown(role, inner, ec);
        });
    }
    template <class Handler>
    friend void async_teardown(boost::beast::role_type role, HttpStream& stream, Handler&& handler)
    {
        stream.Visit([&](auto& inner) {
            using boost::beast::websocket::async_teardown;
            async_teardown(role, inner, std::forward<Handler>(handler));
        });
    }

private:
    using TlsPtr = std::unique_ptr<Tls>;

    explicit HttpStream(TlsPtr tls) : stream_(std::move(tls)) {}

    // Starts `op(stream, buffers, handler)` on the form the stream has.
    template <class Buffers, class Token, class Op>
    auto Transfer(const Buffers& buffers, Token&& token, Op op)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this, op](auto handler, const Buffers& b) {
                Visit([&](auto& stream) { op(stream, b, std::move(handler)); });
            },
            token, buffers);
    }
    // Runs `f` on the form the stream has (only one of the two branches runs).
    template <class F>
    void Visit(F&& f)
    {
        if (auto* tls = std::get_if<TlsPtr>(&stream_)) {
            f(**tls);
        } else {
            f(std::get<Tcp>(stream_));
        }
    }

    std::variant<Tcp, TlsPtr> stream_;
};

} // namespace Zor::Backend::Service
