#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <chrono>
#include <utility>

namespace Zor::Backend::Service {

// A connection's TCP layer, on an io thread's own executor type (not a type-erased one: every operation asks for
// it). Its time-out (expires_after / expires_at / expires_never) bounds its own reads and writes, as Beast's stream
// does, and is kept as a deadline that a layer above it (TLS reading the socket itself) bounds its waits with.
class TcpStream : public boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::io_context::executor_type,
                                                    boost::beast::unlimited_rate_policy> {
public:
    using Base = boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::io_context::executor_type,
                                            boost::beast::unlimited_rate_policy>;
    using Clock = std::chrono::steady_clock;
    using Base::Base;
    // A socket opened on any executor of an io_context, served from that io_context.
    explicit TcpStream(boost::asio::ip::tcp::socket socket) : Base(Adopt(std::move(socket))) {}

    // The time-out of the operations that follow (hides the base's: the deadline is kept for the layer above).
    void expires_after(Clock::duration after)
    {
        Base::expires_after(after);
        deadline_ = Clock::now() + after;
    }
    void expires_at(Clock::time_point at)
    {
        Base::expires_at(at);
        deadline_ = at;
    }
    void expires_never()
    {
        Base::expires_never();
        deadline_ = Clock::time_point::max();
    }
    // When the operations under way or to come time out (time_point::max(): never).
    Clock::time_point Deadline() const { return deadline_; }

    // WebSocket close hooks: Beast's own, for the base type.
    friend void teardown(boost::beast::role_type role, TcpStream& stream, boost::system::error_code& ec)
    {
        using boost::beast::websocket::teardown;
        teardown(role, static_cast<Base&>(stream), ec);
    }
    template <class Handler>
    friend void async_teardown(boost::beast::role_type role, TcpStream& stream, Handler&& handler)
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

    Clock::time_point deadline_ = Clock::time_point::max();
};

} // namespace Zor::Backend::Service
