/*
 * Sends hand-written request bytes over loopback to a server run by ApiTestHarness and checks the
 * replies. Raw does one exchange on a fresh connection; the tests of pipelining, half-closing and
 * time-outs drive HttpClient step by step. Database dumps before and after show whether a request
 * was really served, apart from the status it got. Each test starts its own harness, so no server
 * state passes between tests.
 */
#include "backend/service/HttpConnection.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace Zor::Backend::Service {
namespace {

using namespace std::chrono_literals;
using Testing::ApiTestHarness;
using Testing::HttpClient;

// A guest sign-in body: a request that is served stores a user, so an unchanged database shows it was not.
std::string GuestBody()
{
    return nlohmann::json{{"device_id", Crypto::RandomHex(16)}, {"device_secret", Crypto::RandomHex(32)}}.dump();
}

// Cuts the body into chunks of at most `piece` bytes, each led by its size in hex. "abcdefghij" by
// 4 gives sizes 4, 4 and 2, then the zero chunk that ends the body; by 16 it gives one chunk of
// size a. `piece` must not be 0, or the loop never advances.
std::string Chunked(const std::string& body, std::size_t piece)
{
    std::string framed;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        const std::string part = body.substr(at, piece);
        framed += fmt::format("{:x}\r\n{}\r\n", part.size(), part);
    }
    return framed + "0\r\n\r\n";
}

// What one exchange showed. `closed` is also false when the wait was skipped or the request could
// not be sent.
struct Exchange {
    HttpClient::Reply reply;
    bool closed = false;
};

// Sends `bytes` on a new connection, reads one reply, then whether the server closes the connection.
Exchange Raw(ApiTestHarness& api, const std::string& bytes, bool waitForClose = true)
{
    HttpClient client("127.0.0.1", api.Host().Port(), {.timeout = 5s});
    Exchange exchange;
    if (!client.Connect() || !client.Send(bytes)) {
        return exchange;
    }
    exchange.reply = client.Receive();
    // The wait is skipped for replies that keep the connection open, where it would only run into
    // a time-out.
    exchange.closed = waitForClose && client.WaitUntilClosed();
    return exchange;
}

// Each case goes out on its own connection, because a refusal ends it. The database is dumped once
// up front: no case may change it, so they compare with the same dump.
TEST(HttpConnectionTest, FramingLimitsAndCodingsAreRefusedAndChangeNothing)
{
    ApiTestHarness api;
    const std::string body = GuestBody();
    const std::string length = std::to_string(body.size());
    const std::string head = "POST /api/v1/auth/guest HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n";
    // 102416 bytes. In chunks of 4096 the first 16 reach exactly 65536 and the 17th passes it, so
    // the running total has to trigger the 413: no single chunk is too large.
    const std::string big = R"({"device_id":")" + std::string(100 * 1024, 'a') + R"("})";
    // The start of a brotli stream that expands to far more than the body limit.
    const std::string brotli("\x1b\xff\xff\x0f\x00\x20\x00\x01", 8);
    // Requests are std::string because some hold a NUL byte, which would end a C string. Two of
    // the 413 cases send no body data: 70000 is refused from the declared length, and 100000, hex
    // for 1048576, from the chunk size alone.
    const struct {
        const char* what;
        std::string request;
        int status;
        const char* error;
    } cases[] = {
        {"two Content-Length", head + "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n\r\n" + body,
         400, "bad_request"},
        {"Content-Length list", head + "Content-Length: " + length + ", " + length + "\r\n\r\n" + body, 400,
         "bad_request"},
        {"non-numeric Content-Length", head + "Content-Length: 1e2\r\n\r\n" + body, 400, "bad_request"},
        {"signed Content-Length", head + "Content-Length: +" + length + "\r\n\r\n" + body, 400, "bad_request"},
        {"Content-Length then chunked",
         head + "Content-Length: " + length + "\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(body, 16), 400,
         "bad_request"},
        {"chunked then Content-Length",
         head + "Transfer-Encoding: chunked\r\nContent-Length: " + length + "\r\n\r\n" + Chunked(body, 16), 400,
         "bad_request"},
        {"NUL in a header value", head + "X-Note: a" + std::string(1, '\0') + "b\r\nContent-Length: " + length +
                                      "\r\n\r\n" + body,
         400, "bad_request"},
        {"NUL in a header name", head + "X-No" + std::string(1, '\0') + "te: a\r\nContent-Length: " + length +
                                     "\r\n\r\n" + body,
         400, "bad_request"},
        {"control in the method",
         "PO\x01ST /api/v1/auth/guest HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n" + body, 400,
         "bad_request"},
        {"coding not last chunked", head + "Transfer-Encoding: gzip\r\n\r\n" + body, 400, "bad_request"},
        {"coding under chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n" + Chunked(body, 16), 501,
         "not_implemented"},
        {"brotli body", head + "Content-Encoding: br\r\nContent-Length: 8\r\n\r\n" + brotli, 415,
         "unsupported_encoding"},
        {"gzip body", head + "Content-Encoding: gzip\r\nContent-Length: " + length + "\r\n\r\n" + body, 415,
         "unsupported_encoding"},
        {"declared body over 64 KiB", head + "Content-Length: 70000\r\n\r\n", 413, "body_too_large"},
        {"chunked body over 64 KiB", head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(big, 4096), 413,
         "body_too_large"},
        {"one chunk over 64 KiB", head + "Transfer-Encoding: chunked\r\n\r\n100000\r\n", 413, "body_too_large"},
        {"header over 16 KiB", head + "X-Pad: " + std::string(20 * 1024, 'p') + "\r\n\r\n", 431, "header_too_large"},
    };
    const std::string before = api.DumpDatabase();
    for (const auto& c : cases) {
        const Exchange exchange = Raw(api, c.request);
        EXPECT_EQ(exchange.reply.status, c.status) << c.what;
        // Parsing without exceptions turns bad JSON into a discarded value, which the is_object
        // check rejects before the fields are read.
        const auto json = nlohmann::json::parse(exchange.reply.body, nullptr, false);
        ASSERT_TRUE(json.is_object()) << c.what << ": " << exchange.reply.body;
        EXPECT_FALSE(json["ok"].get<bool>()) << c.what;
        EXPECT_EQ(json["error"], c.error) << c.what;
        EXPECT_FALSE(exchange.reply.keepAlive) << c.what;
        EXPECT_TRUE(exchange.closed) << c.what;
        EXPECT_EQ(api.DumpDatabase(), before) << c.what;
    }
    // Every refusal was logged with its status, and the server still serves.
    EXPECT_EQ(api.Logs(std::size(cases)).size(), std::size(cases));
    // The body that many refused cases carried is accepted here, so those refusals came from the
    // framing and headers around it.
    EXPECT_EQ(api.PostText("/auth/guest", body).status, 200);
}

TEST(HttpConnectionTest, BodiesByEveryFramingAreServed)
{
    ApiTestHarness api;
    const auto player = api.NewPlayer();
    const std::string auth = "Authorization: Bearer " + player.token + "\r\n";
    // Kept in a variable because the identity case needs its length and its bytes to match. The
    // chunked case draws its own body, so the two sign in different devices.
    const std::string guest = GuestBody();
    const struct {
        const char* what;
        std::string request;
        const char* table; // a table that holds a new row once the request is served
    } cases[] = {
        // What `curl -X POST .../squads` sends: no Content-Length, no chunking, so no body.
        {"POST without a length", "POST /api/v1/squads HTTP/1.1\r\nHost: t\r\n" + auth + "\r\n", "squads"},
        {"chunked", "POST /api/v1/auth/guest HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        Chunked(GuestBody(), 7),
         "users"},
        {"identity coding", "POST /api/v1/auth/guest HTTP/1.1\r\nHost: t\r\nContent-Encoding: identity\r\n"
                            "Content-Length: " + std::to_string(guest.size()) + "\r\n\r\n" + guest,
         "users"},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, since the one before has added rows.
        const std::string before = api.DumpDatabase();
        const Exchange exchange = Raw(api, c.request, false);
        EXPECT_EQ(exchange.reply.status, 200) << c.what << ": " << exchange.reply.body;
        EXPECT_TRUE(exchange.reply.keepAlive) << c.what;
        EXPECT_NE(api.DumpDatabase(), before) << c.what;
    }
}

TEST(HttpConnectionTest, HalfClosedPipelinedAndContinuedRequestsGetTheirReplies)
{
    ApiTestHarness api;
    const auto player = api.NewPlayer();
    const std::string me = "GET /api/v1/me HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + player.token + "\r\n\r\n";

    // A client that half-closes after its request still gets the reply, then the connection ends.
    HttpClient halfClosed("127.0.0.1", api.Host().Port(), {.timeout = 5s});
    ASSERT_TRUE(halfClosed.Connect());
    ASSERT_TRUE(halfClosed.Send(me));
    // Done before reading the reply, so the server can meet the end of the client's data while it
    // still owes an answer.
    halfClosed.CloseSend();
    EXPECT_EQ(halfClosed.Receive().status, 200);
    EXPECT_TRUE(halfClosed.WaitUntilClosed());

    // Two requests in one write: two replies, in order.
    HttpClient pipelined("127.0.0.1", api.Host().Port(), {.timeout = 5s});
    ASSERT_TRUE(pipelined.Connect());
    // The second path gets a 404, so the differing statuses also prove the order of the replies.
    ASSERT_TRUE(pipelined.Send(me + "GET /api/v1/nothing HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_EQ(pipelined.Receive().status, 200);
    EXPECT_EQ(pipelined.Receive().status, 404);

    // "Expect: 100-continue" is answered before the body is sent.
    const std::string guest = GuestBody();
    HttpClient continued("127.0.0.1", api.Host().Port(), {.timeout = 5s});
    ASSERT_TRUE(continued.Connect());
    // Only the header goes out; the body is held back until the 100 arrives. A server that waited
    // for the body first would leave both sides waiting.
    ASSERT_TRUE(continued.Send("POST /api/v1/auth/guest HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\n"
                               "Content-Length: " + std::to_string(guest.size()) + "\r\n\r\n"));
    // The interim reply takes one Receive of its own; the final reply follows the body on the same
    // connection.
    EXPECT_EQ(continued.Receive().status, 100);
    ASSERT_TRUE(continued.Send(guest));
    EXPECT_EQ(continued.Receive().status, 200);
}

TEST(HttpConnectionTest, HeaderBodyAndIdleTimeouts)
{
    const std::string guest = GuestBody();
    const std::string partialHeader = "POST /api/v1/auth/guest HTTP/1.1\r\nHost: t\r\n";
    // A complete header that announces the whole body, followed by only its first 10 bytes, so the
    // body deadline is the one running.
    const std::string partialBody = partialHeader + "Content-Length: " + std::to_string(guest.size()) + "\r\n\r\n" +
                                    guest.substr(0, 10);
    {
        // Short header and body deadlines, a long idle time-out.
        ServerOptions server;
        // 300 ms is well inside the client's 5 s and the 60 s idle time-out well outside it, so a
        // close seen by the slow clients comes from the header or body deadline.
        server.limits.headerTimeout = 300ms;
        server.limits.bodyTimeout = 300ms;
        server.limits.idleTimeout = 60s;
        ApiTestHarness api({}, server);
        const std::string token = api.NewPlayer().token;
        // Makes one request and is then left open while the slow clients run, to be used again at
        // the end.
        HttpClient idle("127.0.0.1", api.Host().Port(), {.timeout = 5s});
        ASSERT_EQ(idle.Request("GET", "/api/v1/me", {}, {{"Authorization", "Bearer " + token}}).status, 200);
        const std::string before = api.DumpDatabase();

        const struct {
            const char* what;
            std::string sent;
        } cases[] = {
            {"nothing sent", ""},
            {"header cut short", partialHeader},
            {"body cut short", partialBody},
        };
        for (const auto& c : cases) {
            HttpClient slow("127.0.0.1", api.Host().Port(), {.timeout = 5s});
            ASSERT_TRUE(slow.Connect()) << c.what;
            // With nothing sent the header deadline still runs, as it counts from the accept on a
            // new connection.
            ASSERT_TRUE(c.sent.empty() || slow.Send(c.sent)) << c.what;
            EXPECT_TRUE(slow.WaitUntilClosed()) << c.what;
            EXPECT_EQ(api.DumpDatabase(), before) << c.what;
        }
        // The kept-alive connection waited as long as those and is still served: the header deadline does not
        // run between requests.
        EXPECT_EQ(idle.Request("GET", "/api/v1/me", {}, {{"Authorization", "Bearer " + token}}).status, 200);
    }
    {
        // A short idle time-out, a long header deadline.
        ServerOptions server;
        // The reverse of the block above: now idleTimeout is the limit short enough to pass within
        // the client's 5 s.
        server.limits.idleTimeout = 300ms;
        server.limits.headerTimeout = 60s;
        ApiTestHarness api({}, server);
        const std::string token = api.NewPlayer().token;
        HttpClient slow("127.0.0.1", api.Host().Port(), {.timeout = 5s});
        ASSERT_TRUE(slow.Connect());
        // Sent before the idle client connects, so this header has been pending for longer than
        // the idle time-out once that client is closed.
        ASSERT_TRUE(slow.Send("GET /api/v1/me HTTP/1.1\r\n"));
        HttpClient idle("127.0.0.1", api.Host().Port(), {.timeout = 5s});
        ASSERT_EQ(idle.Request("GET", "/api/v1/me", {}, {{"Authorization", "Bearer " + token}}).status, 200);
        EXPECT_TRUE(idle.WaitUntilClosed());
        // The request begun before is still read to its end: the idle time-out does not cut a header short.
        ASSERT_TRUE(slow.Send("Host: t\r\nAuthorization: Bearer " + token + "\r\n\r\n"));
        EXPECT_EQ(slow.Receive().status, 200);
    }
}

} // namespace
} // namespace Zor::Backend::Service
