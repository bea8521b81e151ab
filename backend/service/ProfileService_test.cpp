/*
 * Drives the profile endpoints through the API harness and checks replies, totals and stored rows.
 * Each test makes its own harness and players, and within a test the results add up on the same
 * profile, so the order of the posts matters. The expected numbers also pin the scoring: a win
 * with no kills is worth 500 xp and 30 rank points.
 */
#include "backend/service/ProfileService.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// Sends all five fields; tests that need a field left out build their bodies themselves.
nlohmann::json Result(bool won, int kills, int placement, const std::string& key, const std::string& roomId = "")
{
    return {{"won", won}, {"kills", kills}, {"placement", placement}, {"room_id", roomId}, {"result_key", key}};
}

TEST(ProfileServiceTest, NewAccountHasNoProfileUntilTheAppearanceIsStored)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    const auto empty = api.Get("/profile", player.token);
    ASSERT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body["ok"].get<bool>());
    EXPECT_FALSE(empty.body.contains("profile"));

    // The spaces around the name are there to show that it is stored trimmed.
    ASSERT_EQ(api.Post("/profile/appearance", {{"display_name", " Hawk "}, {"character_id", "soldier_02"}}, player.token)
                  .status,
              200);
    const auto profile = api.Get("/profile", player.token).body["profile"];
    EXPECT_EQ(profile["user_id"], player.userId);
    EXPECT_EQ(profile["display_name"], "Hawk");
    EXPECT_EQ(profile["character_id"], "soldier_02");
    for (const char* key : {"xp", "rank_points", "matches_played", "wins", "kills"}) {
        EXPECT_EQ(profile[key], 0) << key;
    }
    // The account's published name follows.
    EXPECT_EQ(api.Get("/me", player.token).body["user"]["display_name"], "Hawk");
}

TEST(ProfileServiceTest, AResultKeyRecordedTwiceCountsOnce)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    const auto first = api.Post("/profile/result", Result(true, 3, 1, "room-abc"), player.token);
    ASSERT_EQ(first.status, 200);
    EXPECT_FALSE(first.body["duplicate"].get<bool>());
    // 100 + 150 + 400 = 650 xp, and 30 + 6 = 36 rank points below.
    EXPECT_EQ(first.body["xp_delta"], 100 + 3 * 50 + 400);
    EXPECT_EQ(first.body["rank_delta"], 30 + 3 * 2);
    const auto profile = first.body["profile"];

    const auto repeat = api.Post("/profile/result", Result(true, 3, 1, "room-abc"), player.token);
    ASSERT_EQ(repeat.status, 200);
    EXPECT_TRUE(repeat.body["duplicate"].get<bool>());
    EXPECT_EQ(repeat.body["xp_delta"], 0);
    EXPECT_EQ(repeat.body["rank_delta"], 0);
    // The repeat must return the same totals as the first reply, not just zero deltas.
    EXPECT_EQ(repeat.body["profile"], profile);
    EXPECT_EQ(profile["matches_played"], 1);
    EXPECT_EQ(profile["wins"], 1);
    EXPECT_EQ(profile["kills"], 3);

    // Another key is another match; keys belong to their player.
    const auto second = api.Post("/profile/result", Result(false, 0, 7, "offline-1"), player.token);
    EXPECT_EQ(second.body["profile"]["matches_played"], 2);
    // The loss had no kills, so the 3 from the first match remain.
    EXPECT_EQ(second.body["profile"]["kills"], 3);
    const TestPlayer other = api.NewPlayer();
    EXPECT_FALSE(api.Post("/profile/result", Result(true, 3, 1, "room-abc"), other.token).body["duplicate"].get<bool>());
}

TEST(ProfileServiceTest, RankPointsNeverDropBelowZero)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    // This placement costs 10 points, as the last post shows, but a new profile has none to lose,
    // so the change is 0.
    const auto low = api.Post("/profile/result", Result(false, 0, 40, "k1"), player.token);
    EXPECT_EQ(low.body["rank_delta"], 0);
    EXPECT_EQ(low.body["profile"]["rank_points"], 0);
    // Third place lifts the total to 15, enough for the next loss to take its full 10 and leave 5.
    api.Post("/profile/result", Result(false, 0, 3, "k2"), player.token);
    const auto drop = api.Post("/profile/result", Result(false, 0, 40, "k3"), player.token);
    EXPECT_EQ(drop.body["rank_delta"], -10);
    EXPECT_EQ(drop.body["profile"]["rank_points"], 5);
}

TEST(ProfileServiceTest, ALossNeedsAPlacementAndKillsCannotBeNegative)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    // A body of the test's fields, with `result_key` and `room_id` added.
    const auto body = [](nlohmann::json fields, const std::string& key) {
        fields["result_key"] = key;
        fields["room_id"] = "";
        return fields;
    };

    // Covers a placement that is missing, null, zero or negative for a loss, and shows that a win
    // does not excuse bad kills or a bad placement.
    const nlohmann::json refused[] = {
        {{"won", false}, {"kills", 2}},
        {{"won", false}, {"kills", 2}, {"placement", nullptr}},
        {{"won", false}, {"kills", 2}, {"placement", 0}},
        {{"won", false}, {"kills", 2}, {"placement", -4}},
        {{"won", false}, {"kills", -1}, {"placement", 3}},
        {{"won", true}, {"kills", -5}},
        {{"won", true}, {"kills", 0}, {"placement", 0}},
    };
    for (const auto& fields : refused) {
        // Comparing whole dumps shows that a refused result leaves no trace in any dumped table.
        const std::string before = api.DumpDatabase();
        const auto reply = api.Post("/profile/result", body(fields, "refused"), player.token);
        EXPECT_EQ(reply.status, 400) << fields;
        EXPECT_EQ(reply.body["error"], "invalid_result") << fields;
        EXPECT_EQ(api.DumpDatabase(), before) << fields;
    }
    // Not even an empty profile row was made, as the checks run before EnsureProfile.
    EXPECT_FALSE(api.Get("/profile", player.token).body.contains("profile"));

    // A null placement counts as absent. For the loss in 2nd place, 450 xp is 100 + 3 * 50 + 200
    // and 21 rank points are 15 + 3 * 2. The last case comes when the player already has 113
    // points, so its 0 is the value of 12th place and not the floor at zero.
    const struct {
        nlohmann::json fields;
        int xp;
        int rank;
        int storedPlacement;
        int storedKills;
    } accepted[] = {
        {{{"won", true}}, 500, 30, 1, 0},
        {{{"won", true}, {"kills", 1}, {"placement", nullptr}}, 550, 32, 1, 1},
        {{{"won", false}, {"placement", 1}}, 500, 30, 1, 0},
        {{{"won", false}, {"kills", 3}, {"placement", 2}}, 450, 21, 2, 3},
        {{{"won", false}, {"kills", 0}, {"placement", 12}}, 100, 0, 12, 0},
    };
    int n = 0;
    for (const auto& c : accepted) {
        // A fresh key for each case, or the later ones would be answered as duplicates with zero
        // deltas.
        const std::string key = "accepted-" + std::to_string(n++);
        const auto reply = api.Post("/profile/result", body(c.fields, key), player.token);
        ASSERT_EQ(reply.status, 200) << c.fields;
        EXPECT_EQ(reply.body["xp_delta"], c.xp) << c.fields;
        EXPECT_EQ(reply.body["rank_delta"], c.rank) << c.fields;
        const std::string row = fmt::format("{}|{}|", c.storedKills, c.storedPlacement);
        // The two bars after the key enclose the empty room id; then come won, kills and
        // placement. A loss in 1st place must still be stored with won = 0.
        EXPECT_NE(api.DumpDatabase().find(player.userId + "|" + key + "||" +
                                          (c.fields["won"].get<bool>() ? "1|" : "0|") + row),
                  std::string::npos)
            << c.fields;
    }
}

} // namespace
} // namespace Zor::Backend::Service
