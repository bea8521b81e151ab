/*
 * Drives the squad routes end to end through the API test harness, with fresh players in each
 * test. Requests go out under a player's token, and the checks read statuses, error codes and JSON
 * bodies, sometimes the database contents as well. Friendship comes first in each scenario because
 * only friends can be invited. The cases cover the path from invite to ready, who may invite and
 * answer, and the lapse and size limits.
 */
#include "backend/service/SquadService.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// Builds the friendship through the friend routes, a asking and b accepting. It takes the first
// request in b's list, so b must have no other request waiting.
void MakeFriends(ApiTestHarness& api, const TestPlayer& a, const TestPlayer& b)
{
    api.Post("/friends/request", {{"username", b.username}}, a.token);
    const std::string id = api.Get("/friends/requests", b.token).body["requests"][0]["id"];
    ASSERT_EQ(api.Post("/friends/requests/" + id + "/accept", {}, b.token).status, 200);
}

TEST(SquadServiceTest, LeaderInvitesFriendWhoJoinsAndReadies)
{
    ApiTestHarness api;
    const TestPlayer lead = api.NewPlayer("Lead");
    const TestPlayer mate = api.NewPlayer("Mate", "Mate Shown");
    MakeFriends(api, lead, mate);

    EXPECT_FALSE(api.Get("/squads/current", lead.token).body.contains("squad"));
    const auto created = api.Post("/squads", {}, lead.token);
    ASSERT_EQ(created.status, 200);
    const std::string squadId = created.body["squad"]["id"];
    EXPECT_EQ(created.body["squad"]["leader_user_id"], lead.userId);

    ASSERT_EQ(api.Post("/squads/invite", {{"friend_id", mate.userId}}, lead.token).status, 200);
    const auto invites = api.Get("/squads/invites", mate.token).body["invites"];
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0]["squad_id"], squadId);
    EXPECT_EQ(invites[0]["inviter_user_id"], lead.userId);
    EXPECT_EQ(invites[0]["invitee_user_id"], mate.userId);
    EXPECT_EQ(invites[0]["status"], "pending");
    EXPECT_EQ(invites[0]["username"], "Lead");
    EXPECT_FALSE(invites[0]["expires_at"].get<std::string>().empty());

    ASSERT_EQ(api.Post("/squads/invites/" + invites[0]["id"].get<std::string>() + "/accept", {}, mate.token).status, 200);
    EXPECT_TRUE(api.Get("/squads/invites", mate.token).body["invites"].empty());
    ASSERT_EQ(api.Post("/squads/ready", {{"ready", true}}, mate.token).status, 200);
    const auto squad = api.Get("/squads/current", lead.token).body["squad"];
    ASSERT_EQ(squad["members"].size(), 2u);
    // Members are listed in join order, so the leader is at 0 and the invited friend at 1.
    EXPECT_EQ(squad["members"][0]["user_id"], lead.userId);
    EXPECT_FALSE(squad["members"][0]["is_ready"].get<bool>());
    EXPECT_EQ(squad["members"][1]["display_name"], "Mate Shown");
    EXPECT_TRUE(squad["members"][1]["is_ready"].get<bool>());
    // A string is no boolean, so the body is refused with 400.
    EXPECT_EQ(api.Post("/squads/ready", {{"ready", "yes"}}, mate.token).status, 400);

    // The leader leaves: the member leads; the last one out ends the squad.
    ASSERT_EQ(api.Post("/squads/leave", {}, lead.token).status, 200);
    EXPECT_EQ(api.Get("/squads/current", mate.token).body["squad"]["leader_user_id"], mate.userId);
    api.Post("/squads/leave", {}, mate.token);
    EXPECT_FALSE(api.Get("/squads/current", mate.token).body.contains("squad"));
    // Nothing that refers to the squad may outlive it, including the invite that was accepted.
    EXPECT_TRUE(api.TablesMentioning(squadId).empty());
}

TEST(SquadServiceTest, OnlyTheInviteeAnswersAndOnlyTheLeaderInvites)
{
    ApiTestHarness api;
    const TestPlayer lead = api.NewPlayer("Lead");
    const TestPlayer b = api.NewPlayer("Bravo");
    const TestPlayer c = api.NewPlayer("Charlie");
    const TestPlayer stranger = api.NewPlayer("Stranger");
    MakeFriends(api, lead, b);
    MakeFriends(api, lead, c);
    // Makes the later refusal of b's invite to c a matter of leadership alone, not of friendship.
    MakeFriends(api, b, c);
    EXPECT_EQ(api.Post("/squads/invite", {{"friend_id", b.userId}}, lead.token).body["error"], "no_squad");
    api.Post("/squads", {}, lead.token);
    api.Post("/squads/invite", {{"friend_id", b.userId}}, lead.token);
    const std::string inviteId = api.Get("/squads/invites", b.token).body["invites"][0]["id"];

    // The dumps before and after show that a refused answer writes nothing.
    const std::string before = api.DumpDatabase();
    for (const char* action : {"accept", "decline"}) {
        const auto reply = api.Post("/squads/invites/" + inviteId + "/" + action, {}, c.token);
        EXPECT_EQ(reply.status, 404) << action;
    }
    EXPECT_EQ(api.DumpDatabase(), before);
    EXPECT_FALSE(api.Get("/squads/current", c.token).body.contains("squad"));

    const auto strangerInvite = api.Post("/squads/invite", {{"friend_id", stranger.userId}}, lead.token);
    EXPECT_EQ(strangerInvite.status, 403);
    EXPECT_EQ(strangerInvite.body["error"], "not_friends");

    ASSERT_EQ(api.Post("/squads/invites/" + inviteId + "/accept", {}, b.token).status, 200);
    const auto memberInvite = api.Post("/squads/invite", {{"friend_id", c.userId}}, b.token);
    EXPECT_EQ(memberInvite.status, 403);
    EXPECT_EQ(memberInvite.body["error"], "not_squad_leader");
}

TEST(SquadServiceTest, InvitesLapseAndSquadsFillUp)
{
    ServiceSettings settings;
    // Room for the leader and one more.
    settings.squadMaxMembers = 2;
    ApiTestHarness api(settings);
    const TestPlayer lead = api.NewPlayer("Lead");
    const TestPlayer b = api.NewPlayer("Bravo");
    const TestPlayer c = api.NewPlayer("Charlie");
    MakeFriends(api, lead, b);
    MakeFriends(api, lead, c);
    api.Post("/squads", {}, lead.token);
    // Both invites go out although only one place is free, because pending invites are not counted
    // as members.
    api.Post("/squads/invite", {{"friend_id", b.userId}}, lead.token);
    api.Post("/squads/invite", {{"friend_id", c.userId}}, lead.token);
    const std::string late = api.Get("/squads/invites", b.token).body["invites"][0]["id"];

    // Puts both invites past their expires_at, which is the sending time plus the lifetime.
    api.clock.AdvanceMs(settings.squadInviteLifetimeMs + 1);
    EXPECT_TRUE(api.Get("/squads/invites", b.token).body["invites"].empty());
    // The refused accept marks b's invite as expired, so the next invite to b gets a new row,
    // while c's is still pending and is renewed.
    EXPECT_EQ(api.Post("/squads/invites/" + late + "/accept", {}, b.token).status, 410);

    api.Post("/squads/invite", {{"friend_id", b.userId}}, lead.token);
    api.Post("/squads/invite", {{"friend_id", c.userId}}, lead.token);
    const std::string forB = api.Get("/squads/invites", b.token).body["invites"][0]["id"];
    const std::string forC = api.Get("/squads/invites", c.token).body["invites"][0]["id"];
    EXPECT_EQ(api.Post("/squads/invites/" + forB + "/accept", {}, b.token).status, 200);
    // b took the second place, so the count is 2 against a limit of 2 and Join refuses c.
    const auto full = api.Post("/squads/invites/" + forC + "/accept", {}, c.token);
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(full.body["error"], "squad_full");
}

} // namespace
} // namespace Zor::Backend::Service
