/*
 * Runs a real ServerCore on loopback and talks to it through blocking HTTP clients and an
 * asynchronous WebSocket client. HeldRoute lets a test freeze one store handler at a known point,
 * so what the server does meanwhile is checked without sleeps. The tests cover io work beside a
 * blocked store thread, a stop with one idle and one busy connection, and the routing of upgrades
 * by path.
 */
#include "backend/service/ServerCore.h"

#include "backend/service/testing/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace Zor::Backend::Service {
namespace {

using namespace std::chrono_literals;
using Testing::HttpClient;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

HttpResponse Text(std::string body)
{
    HttpResponse response;
    response.result(http::status::ok);
    response.body() = std::move(body);
    return response;
}

// A store route ("/held") that holds its reply until released and tells when it has begun, beside an io route
// answering every other path with the path.
struct HeldRoute {
    // A promise can be set only once, so each HeldRoute serves a single "/held" request; a second
    // would throw in the handler.
    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    // Adds both routes to a listener of `core`, starts the core and returns the port.
    int Serve(ServerCore& core)
    {
        // The handler captures `this`, so the HeldRoute must stay alive while a held request runs.
        HttpRouter router;
        router.Add("/held", HttpRouter::Runs::OnStorePool, [this](const HttpRequest&, const std::string&) {
            begun.set_value();
            released.wait();
            return Text("held");
        });
        router.Add("", HttpRouter::Runs::OnIoThread,
                   [](const HttpRequest&, const std::string& path) { return Text(path); });
        // The listener is bound as soon as it is added, so its port is known before the core
        // starts.
        const int port = core.AddHttpListener({}, std::move(router), {}).Port();
        core.Start();
        return port;
    }
    // Sends "GET /held" on a new connection of `client` and waits until its handler runs.
    bool Ask(HttpClient& client)
    {
        // Waiting for `begun` proves that the request occupies a store thread, not merely that its
        // bytes were sent.
        return client.Connect() && client.Send("GET /held HTTP/1.1\r\nHost: t\r\n\r\n") &&
               begun.get_future().wait_for(5s) == std::future_status::ready;
    }
};

TEST(ServerCoreTest, StoreRoutesLeaveTheIoThreadFree)
{
    // One io thread: if it waited on the held store handler, the io route could not answer.
    ServerCore core({.ioThreads = 1, .storeThreads = 2});
    HeldRoute held;
    const int port = held.Serve(core);

    HttpClient waiting("127.0.0.1", port, {.timeout = 5s});
    ASSERT_TRUE(held.Ask(waiting));
    HttpClient quick("127.0.0.1", port, {.timeout = 5s});
    // This answer must arrive while "/held" is still blocked, because the release comes only
    // afterwards.
    const auto answer = quick.Request("GET", "/quick");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "/quick");
    held.release.set_value();
    const auto late = waiting.Receive();
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.body, "held");
}

TEST(ServerCoreTest, StopAnswersTheRequestInFlightAndClosesIdleConnections)
{
    ServerCore core({.ioThreads = 2, .storeThreads = 1});
    HeldRoute held;
    const int port = held.Serve(core);

    HttpClient idle("127.0.0.1", port, {.timeout = 5s});
    // A completed request leaves this connection open and idle, the state in which Stop should
    // close it without waiting.
    ASSERT_EQ(idle.Request("GET", "/other").status, 200);
    HttpClient inFlight("127.0.0.1", port, {.timeout = 5s});
    ASSERT_TRUE(held.Ask(inFlight));

    // Stop blocks until the held request is answered, so it runs on its own thread while the test
    // goes on to release that request.
    auto stopped = std::async(std::launch::async, [&core] { core.Stop(); });
    EXPECT_TRUE(idle.WaitUntilClosed());
    // A zero wait only polls: the idle connection is already closed, yet Stop must still be
    // waiting for the held reply.
    EXPECT_EQ(stopped.wait_for(0s), std::future_status::timeout);
    held.release.set_value();
    const auto reply = inFlight.Receive();
    EXPECT_EQ(reply.status, 200);
    // The reply also tells the client that the connection will not be reused, since the server is
    // stopping.
    EXPECT_FALSE(reply.keepAlive);
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    HttpClient after("127.0.0.1", port, {.timeout = 5s});
    EXPECT_FALSE(after.Connect());
}

TEST(ServerCoreTest, WebSocketUpgradesGoToTheirPathOnTheirListener)
{
    ServerCore core({.ioThreads = 2, .storeThreads = 1});
    HttpRouter router;
    router.Add("", HttpRouter::Runs::OnIoThread,
               [](const HttpRequest&, const std::string& path) { return Text(path); });
    // Echoes one message, after a trip to the store pool (as an authentication would take).
    router.AddWebSocket("/ws", [&core](WebSocketUpgrade upgrade) {
        // No other object owns the socket: each pending handler captures the shared pointer, and
        // the connection ends when the last one is gone. The request is shared too, as it must
        // outlive the accept that reads it.
        auto socket = std::make_shared<websocket::stream<HttpStream>>(std::move(upgrade.stream));
        auto request = std::make_shared<HttpRequest>(std::move(upgrade.request));
        socket->async_accept(*request, [socket, request, &core](beast::error_code ec) {
            if (ec) {
                return;
            }
            auto buffer = std::make_shared<beast::flat_buffer>();
            socket->async_read(*buffer, [socket, buffer, &core](beast::error_code ec, std::size_t) {
                if (ec) {
                    return;
                }
                core.Store().Post([socket, buffer] {
                    auto text = std::make_shared<std::string>("echo " + beast::buffers_to_string(buffer->data()));
                    // A WebSocket stream is not thread-safe, so the store thread only builds the
                    // text and hands the write back to the socket's executor.
                    asio::post(socket->get_executor(), [socket, text] {
                        // asio::buffer does not copy, so the completion handler holds `text` until
                        // the write has finished.
                        socket->async_write(asio::buffer(*text), [socket, text](beast::error_code, std::size_t) {});
                    });
                });
            });
        });
    });
    const int port = core.AddHttpListener({}, std::move(router), {}).Port();
    core.Start();

    asio::io_context io;
    websocket::stream<beast::tcp_stream> client(io);
    beast::get_lowest_layer(client).expires_after(5s);
    std::string echoed;
    beast::flat_buffer buffer;
    beast::get_lowest_layer(client).async_connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
        [&](beast::error_code ec) {
            ASSERT_FALSE(ec) << ec.message();
            // The WebSocket layer has timeouts of its own; the 5 second limit of the TCP stream
            // served the connect only and would otherwise cut in later.
            beast::get_lowest_layer(client).expires_never();
            client.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            client.async_handshake("127.0.0.1", "/ws", [&](beast::error_code ec) {
                ASSERT_FALSE(ec) << ec.message();
                // The buffer points into a string literal, which outlives the asynchronous write.
                client.async_write(asio::buffer(std::string_view("hello")), [&](beast::error_code ec, std::size_t) {
                    ASSERT_FALSE(ec) << ec.message();
                    client.async_read(buffer, [&](beast::error_code ec, std::size_t) {
                        ASSERT_FALSE(ec) << ec.message();
                        echoed = beast::buffers_to_string(buffer.data());
                    });
                });
            });
        });
    // Runs the whole client chain on this thread, which keeps the reference captures valid, and
    // returns early once no work is left. A failed ASSERT inside a handler leaves only that
    // handler, so `echoed` stays empty and the check below fails as well.
    io.run_for(5s);
    EXPECT_EQ(echoed, "echo hello");

    // An upgrade asked for on another path is an ordinary request.
    HttpClient other("127.0.0.1", port, {.timeout = 5s});
    const auto plain = other.Request("GET", "/elsewhere", {},
                                     {{"Connection", "Upgrade"},
                                      {"Upgrade", "websocket"},
                                      {"Sec-WebSocket-Version", "13"},
                                      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, "/elsewhere");
}

} // namespace
} // namespace Zor::Backend::Service
