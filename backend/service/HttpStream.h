#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_stream.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <openssl/bio.h>
#include <openssl/ssl.h>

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
    // The TCP layer, on an io thread's own executor type (not a type-erased one: every operation asks for it).
    class Tcp : public boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::io_context::executor_type,
                                                  boost::beast::unlimited_rate_policy> {
    public:
        using Base = boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::io_context::executor_type,
                                                boost::beast::unlimited_rate_policy>;
        using Base::Base;
        // A socket opened on any executor of an io_context, served from that io_context.
        explicit Tcp(boost::asio::ip::tcp::socket socket) : Base(Adopt(std::move(socket))) {}

        // WebSocket close hooks: Beast's own, for the base type.
        friend void teardown(boost::beast::role_type role, Tcp& stream, boost::system::error_code& ec)
        {
            using boost::beast::websocket::teardown;
            teardown(role, static_cast<Base&>(stream), ec);
        }
        template <class Handler>
        friend void async_teardown(boost::beast::role_type role, Tcp& stream, Handler&& handler)
        {
            using boost::beast::websocket::async_teardown;
            async_teardown(role, static_cast<Base&>(stream), std::forward<Handler>(handler));
        }

    private:
        static socket_type Adopt(boost::asio::ip::tcp::socket socket)
        {
            auto& io = static_cast<boost::asio::io_context&>(
                boost::asio::query(socket.get_executor(), boost::asio::execution::context));
            if (!socket.is_open()) {
                return socket_type(io);
            }
            const auto protocol = socket.local_endpoint().protocol();
            return socket_type(io, protocol, socket.release());
        }
    };
    // Flat: a write of several buffers (a WebSocket frame's header and payload) becomes one TLS record.
    using Tls = boost::beast::flat_stream<boost::asio::ssl::stream<Tcp>>;
    using executor_type = Tcp::executor_type;

    // A plain stream.
    explicit HttpStream(Tcp tcp) : stream_(std::in_place_type<Tcp>, std::move(tcp)) {}
    // A TLS stream with `tls`'s settings; AsyncHandshake must run before any read or write.
    HttpStream(Tcp tcp, boost::asio::ssl::context& tls)
        : stream_(std::in_place_type<TlsPtr>, std::make_unique<Tls>(std::move(tcp), tls))
    {
    }

    executor_type get_executor() { return Socket().get_executor(); }
    bool Secure() const { return std::holds_alternative<TlsPtr>(stream_); }
    // The TCP layer under either form: time-outs, shutdown and close.
    Tcp& Socket() { return Secure() ? std::get<TlsPtr>(stream_)->next_layer().next_layer() : std::get<Tcp>(stream_); }

    // The same connection, served from `io` from now on: the socket, and the TLS session with what it holds, move
    // to a new stream and this one is left closed. Call it on the stream's own thread with no operation pending
    // and no time-out set. Nothing (this stream unchanged) when it cannot move: TLS bytes received or to send still
    // wait between the session and the socket, or the socket cannot be handed over.
    std::optional<HttpStream> MoveTo(boost::asio::io_context& io)
    {
        SSL* session = nullptr;
        if (auto* tls = std::get_if<TlsPtr>(&stream_)) {
            session = (*tls)->next_layer().native_handle();
            BIO* bio = SSL_get_rbio(session);
            if (bio == nullptr || BIO_ctrl_pending(bio) != 0 || BIO_ctrl_wpending(bio) != 0) {
                return std::nullopt;
            }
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
        if (session == nullptr) {
            return HttpStream(std::move(tcp));
        }
        // The new stream takes its own reference to the session (and gives it fresh buffers to the socket); the
        // old one lets go of its reference when it is destroyed.
        SSL_up_ref(session);
        return HttpStream(std::make_unique<Tls>(std::move(tcp), session));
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
                    (*tls)->next_layer().async_handshake(role, std::move(handler));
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
