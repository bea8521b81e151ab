/*
 * Holds connections open over loopback to fill a cap of two, then checks how further ones are
 * refused. An open connection is what occupies a place, so the clients' lifetimes and the order of
 * requests drive the outcome. One client then closes on request, and a newcomer takes its place.
 */
#include "backend/service/HttpListener.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

using namespace std::chrono_literals;
using Testing::ApiTestHarness;
using Testing::HttpClient;

TEST(HttpListenerTest, ConnectionsBeyondTheCapGet503UntilOneCloses)
{
    ServerOptions server;
    server.limits.maxConnections = 2;
    ApiTestHarness api({}, server);
    const int port = api.Host().Port();
    const HttpClient::Headers json = {{"Content-Type", "application/json"}};
    const std::string guest =
        nlohmann::json{{"device_id", Crypto::RandomHex(16)}, {"device_secret", Crypto::RandomHex(32)}}.dump();

    // Two kept-alive connections fill the cap.
    HttpClient first("127.0.0.1", port, {.timeout = 5s});
    const auto signIn = first.Request("POST", "/api/v1/auth/guest", guest, json);
    ASSERT_EQ(signIn.status, 200);
    const std::string token = nlohmann::json::parse(signIn.body)["token"];
    const HttpClient::Headers auth = {{"Authorization", "Bearer " + token}};
    HttpClient second("127.0.0.1", port, {.timeout = 5s});
    // A completed request proves the server has accepted and counted this connection; a successful
    // connect alone would only show that the kernel queued it.
    ASSERT_EQ(second.Request("GET", "/api/v1/me", {}, auth).status, 200);

    // A third is answered 503 and closed, whatever it asked; nothing is stored.
    const std::string before = api.DumpDatabase();
    for (const char* method : {"GET", "POST"}) {
        HttpClient third("127.0.0.1", port, {.timeout = 5s});
        const auto refused = third.Request(method, "/api/v1/auth/guest",
                                           std::string(method) == "POST" ? guest : std::string(), json);
        EXPECT_EQ(refused.status, 503) << method;
        EXPECT_EQ(refused.Header("Retry-After"), "1") << method;
        EXPECT_EQ(nlohmann::json::parse(refused.body, nullptr, false).value("error", ""), "server_busy") << method;
        EXPECT_TRUE(third.WaitUntilClosed()) << method;
        // The baseline was dumped after the guest signed in, so rows stored by that sign-in do not
        // show up as a change.
        EXPECT_EQ(api.DumpDatabase(), before) << method;
    }

    // Once one of the two has closed, a new connection is served.
    HttpClient::Headers closing = auth;
    closing.emplace_back("Connection", "close");
    EXPECT_EQ(first.Request("GET", "/api/v1/me", {}, closing).status, 200);
    // A place is given back when its connection starts closing, so waiting for the close here
    // keeps the fourth client from racing for it.
    EXPECT_TRUE(first.WaitUntilClosed());
    HttpClient fourth("127.0.0.1", port, {.timeout = 5s});
    EXPECT_EQ(fourth.Request("GET", "/api/v1/me", {}, auth).status, 200);
    // The second client still uses its original connection, which the refusals and the first one's
    // close must not have disturbed.
    EXPECT_EQ(second.Request("GET", "/api/v1/me", {}, auth).status, 200);
}

} // namespace
} // namespace Zor::Backend::Service
