/*
 * Drives the friend routes with requests sent as test players and checks status codes and reply
 * bodies rather than calling the service class. Each test builds its own harness and players, so
 * none depends on what another stored. The tests follow a request from sending to friendship and
 * presence, then who may answer it, then which requests are refused, repeated or crossed.
 */
#include "backend/service/FriendService.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// Reads the receiver's list and returns the id of its first entry, or an empty string when the
// list is empty, so callers can use it both to fetch an id and to check that nothing is pending.
std::string PendingRequestId(ApiTestHarness& api, const TestPlayer& receiver)
{
    const auto requests = api.Get("/friends/requests", receiver.token).body["requests"];
    return requests.empty() ? std::string() : requests[0]["id"].get<std::string>();
}

TEST(FriendServiceTest, RequestAcceptAndListWithPresence)
{
    ApiTestHarness api;
    const TestPlayer a = api.NewPlayer("Alpha", "Alpha One");
    const TestPlayer b = api.NewPlayer("Bravo");

    // Spaces and case must not matter: "  bravo " has to find the player registered as "Bravo".
    const auto sent = api.Post("/friends/request", {{"username", "  bravo "}}, a.token);
    ASSERT_EQ(sent.status, 200);
    const auto requests = api.Get("/friends/requests", b.token).body["requests"];
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["sender_user_id"], a.userId);
    EXPECT_EQ(requests[0]["username"], "Alpha");
    EXPECT_EQ(requests[0]["display_name"], "Alpha One");
    EXPECT_EQ(requests[0]["character_id"], "soldier_01");
    EXPECT_FALSE(requests[0]["created_at"].get<std::string>().empty());
    // The list holds incoming requests only, so the sender's own list stays empty while the
    // request waits.
    EXPECT_TRUE(api.Get("/friends/requests", a.token).body["requests"].empty());

    ASSERT_EQ(api.Post("/friends/requests/" + requests[0]["id"].get<std::string>() + "/accept", {}, b.token).status,
              200);
    // Reported after the request was sent and accepted, so the friend list has to take the state
    // from current presence, not from a copy made with the friendship.
    api.Post("/presence", {{"state", "match"}}, a.token);
    const auto friends = api.Get("/friends", b.token).body["friends"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["user_id"], a.userId);
    EXPECT_EQ(friends[0]["state"], "match");
    EXPECT_TRUE(friends[0]["online"].get<bool>());
    EXPECT_FALSE(friends[0]["last_seen"].get<std::string>().empty());
    // One acceptance has to show on both sides: Alpha lists Bravo without answering anything.
    EXPECT_EQ(api.Get("/friends", a.token).body["friends"][0]["user_id"], b.userId);

    // Presence lapses without reports, and "offline" is offline at once.
    api.clock.AdvanceMs(ServiceSettings{}.presenceTimeoutMs + 1);
    // One millisecond past the timeout, by the harness clock and without waiting. The last
    // reported state was "match", yet the list must now read "offline".
    EXPECT_FALSE(api.Get("/friends", b.token).body["friends"][0]["online"].get<bool>());
    EXPECT_EQ(api.Get("/friends", b.token).body["friends"][0]["state"], "offline");
    api.Post("/presence", {{"state", "offline"}}, a.token);
    EXPECT_FALSE(api.Get("/friends", b.token).body["friends"][0]["online"].get<bool>());
}

TEST(FriendServiceTest, OnlyTheAddresseeAnswersARequest)
{
    ApiTestHarness api;
    const TestPlayer a = api.NewPlayer("Alpha");
    const TestPlayer b = api.NewPlayer("Bravo");
    const TestPlayer c = api.NewPlayer("Charlie");
    api.Post("/friends/request", {{"username", "Bravo"}}, a.token);
    const std::string requestId = PendingRequestId(api, b);
    ASSERT_FALSE(requestId.empty());

    // The whole database is compared before and after the refused answers, which catches a stray
    // write that the replies would not show.
    const std::string before = api.DumpDatabase();
    for (const char* action : {"accept", "decline"}) {
        // Charlie is a stranger to the request and Alpha is its sender. Both get 404, so a sender
        // cannot accept on the other player's behalf.
        for (const auto* intruder : {&c, &a}) {
            const auto reply = api.Post("/friends/requests/" + requestId + "/" + action, {}, intruder->token);
            EXPECT_EQ(reply.status, 404) << action;
            EXPECT_FALSE(reply.body["ok"].get<bool>());
        }
    }
    EXPECT_EQ(api.DumpDatabase(), before);
    EXPECT_EQ(PendingRequestId(api, b), requestId);
    EXPECT_TRUE(api.Get("/friends", c.token).body["friends"].empty());
    // Bravo may answer this request, but "maybe" is neither answer. The two wildcards of the route
    // let the word in, and IsAccept then refuses it with 404; the request stays pending for the
    // decline below.
    EXPECT_EQ(api.Post("/friends/requests/" + requestId + "/maybe", {}, b.token).status, 404);

    // Declining removes the request and leaves no friendship behind.
    EXPECT_EQ(api.Post("/friends/requests/" + requestId + "/decline", {}, b.token).status, 200);
    EXPECT_TRUE(PendingRequestId(api, b).empty());
    EXPECT_TRUE(api.Get("/friends", b.token).body["friends"].empty());
}

TEST(FriendServiceTest, RequestsThatCannotBeSent)
{
    ApiTestHarness api;
    const TestPlayer a = api.NewPlayer("Alpha");
    const TestPlayer b = api.NewPlayer("Bravo");
    // Each row is a name Alpha asks for, with the status and error code expected. "   " counts as
    // no name at all, and "alpha" is recognised as the caller although its case differs from
    // "Alpha".
    const struct {
        std::string username;
        int status;
        const char* error;
    } cases[] = {{"", 400, "invalid_username"},
                 {"   ", 400, "invalid_username"},
                 {"Nobody", 404, "user_not_found"},
                 {"alpha", 400, "cannot_befriend_self"}};
    for (const auto& c : cases) {
        const auto reply = api.Post("/friends/request", {{"username", c.username}}, a.token);
        EXPECT_EQ(reply.status, c.status) << c.username;
        EXPECT_EQ(reply.body["error"], c.error) << c.username;
    }
    // Asking twice keeps one request; asking back makes friends.
    api.Post("/friends/request", {{"username", "Bravo"}}, a.token);
    EXPECT_EQ(api.Post("/friends/request", {{"username", "Bravo"}}, a.token).status, 200);
    EXPECT_EQ(api.Get("/friends/requests", b.token).body["requests"].size(), 1u);
    // Bravo's request crosses the one still pending from Alpha, so it is answered as an
    // acceptance. The checks below want one friendship and no request left over.
    const auto back = api.Post("/friends/request", {{"username", "Alpha"}}, b.token);
    EXPECT_EQ(back.body["message"], "Friend request accepted");
    EXPECT_EQ(api.Get("/friends", a.token).body["friends"].size(), 1u);
    EXPECT_TRUE(api.Get("/friends/requests", b.token).body["requests"].empty());
    // A repeated request was fine while the first was pending; between friends it is a conflict,
    // 409.
    EXPECT_EQ(api.Post("/friends/request", {{"username", "Bravo"}}, a.token).status, 409);
}

} // namespace
} // namespace Zor::Backend::Service
