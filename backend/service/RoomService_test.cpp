/*
 * Sends HTTP-style requests through ApiTestHarness and checks the replies for rooms and the
 * matchmaking queue, and in places the stored tables as well. Each test builds its own harness, so
 * no player, room or clock time carries over from one test to the next. Time moves only through
 * `api.clock`, which lets a test stand exactly on a limit or one millisecond before it.
 * Matchmaking tests follow one path: a join queues the player, a later join or poll forms the
 * room, and the reply that carries the room marks it as picked up, which decides what a cancel may
 * undo.
 */
#include "backend/service/RoomService.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// The join body shared by the matchmaking tests. Queues are kept per mode and region, so players
// who send this same body land in one queue.
const nlohmann::json kSolo = {{"mode", "solo"}, {"region", "me"}, {"max_players", 32}};

// Sets the two triggers that turn a queue into a room and leaves the other settings at their
// defaults. A test isolates one trigger by putting the other out of reach: (32, 5000) with one
// player can match only by waiting, (3, 60'000) with a still clock only by head count.
ServiceSettings Matchmaking(int minPlayers, std::int64_t fillWindowMs)
{
    ServiceSettings settings;
    settings.matchMinPlayers = minPlayers;
    settings.matchFillWindowMs = fillWindowMs;
    return settings;
}

TEST(RoomServiceTest, MatchmakingWaitsThenGivesARoomWithinTheFillWindow)
{
    ApiTestHarness api(Matchmaking(32, 5000));
    const TestPlayer player = api.NewPlayer();

    const auto joined = api.Post("/matchmaking/join", kSolo, player.token);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["status"], "waiting");
    // The key must be absent, not null or empty: a waiting reply has no `room` at all.
    EXPECT_FALSE(joined.body.contains("room"));

    // Polls while only waiting answer without a room.
    api.clock.AdvanceMs(1500);
    auto polled = api.Get("/rooms/current", player.token);
    EXPECT_EQ(polled.body["status"], "waiting");
    EXPECT_FALSE(polled.body.contains("room"));
    // 1500 + 3499 = 4999 ms waited, one short of the 5000 ms window, so this poll must still say
    // "waiting".
    api.clock.AdvanceMs(3499);
    EXPECT_EQ(api.Get("/rooms/current", player.token).body["status"], "waiting");

    // The fill window is over: the next poll has the room.
    api.clock.AdvanceMs(1);
    // At exactly 5000 ms the poll itself runs the queue check and forms the room, so no background
    // timer is needed.
    polled = api.Get("/rooms/current", player.token);
    ASSERT_EQ(polled.status, 200);
    EXPECT_EQ(polled.body["status"], "matched");
    const auto room = polled.body["room"];
    EXPECT_FALSE(room["id"].get<std::string>().empty());
    EXPECT_EQ(room["mode"], "solo");
    EXPECT_EQ(room["region"], "me");
    EXPECT_EQ(room["ruleset"], "classic");
    EXPECT_EQ(room["max_players"], 32);
    // The window overrides the minimum: one member is enough here although 32 were asked for.
    ASSERT_EQ(room["members"].size(), 1u);
    EXPECT_EQ(room["members"][0]["user_id"], player.userId);

    // A repeated join answers with the same room.
    const auto again = api.Post("/matchmaking/join", kSolo, player.token);
    EXPECT_EQ(again.body["status"], "matched");
    EXPECT_EQ(again.body["room"]["id"], room["id"]);
}

TEST(RoomServiceTest, QueueBecomesARoomOnceTheMinimumIsReached)
{
    // The clock is never advanced in this test, so the 60 s window cannot end and only the third
    // player in the same queue can form the room.
    ApiTestHarness api(Matchmaking(3, 60'000));
    const TestPlayer a = api.NewPlayer();
    const TestPlayer b = api.NewPlayer();
    const TestPlayer c = api.NewPlayer();
    const TestPlayer elsewhere = api.NewPlayer();

    EXPECT_EQ(api.Post("/matchmaking/join", kSolo, a.token).body["status"], "waiting");
    // Queued between a and b on purpose: if regions shared a queue, b's join would be the third
    // and would wrongly answer "matched".
    EXPECT_EQ(api.Post("/matchmaking/join", {{"mode", "solo"}, {"region", "eu"}, {"max_players", 32}},
                       elsewhere.token)
                  .body["status"],
              "waiting");
    EXPECT_EQ(api.Post("/matchmaking/join", kSolo, b.token).body["status"], "waiting");
    const auto third = api.Post("/matchmaking/join", kSolo, c.token);
    ASSERT_EQ(third.body["status"], "matched");
    const std::string roomId = third.body["room"]["id"];
    EXPECT_EQ(third.body["room"]["members"].size(), 3u);
    // a and b were put into the room by c's join and learn of it only through their own polls,
    // which must name the same room.
    for (const auto* player : {&a, &b}) {
        const auto current = api.Get("/rooms/current", player->token);
        EXPECT_EQ(current.body["status"], "matched");
        EXPECT_EQ(current.body["room"]["id"], roomId);
    }
    // Another region is another queue.
    EXPECT_EQ(api.Get("/rooms/current", elsewhere.token).body["status"], "waiting");
}

TEST(RoomServiceTest, ZeroFillWindowMatchesAtOnce)
{
    // With a window of 0 the player has waited long enough at the moment of joining (0 of 0 ms),
    // so the join reply already holds the room, with one member instead of 32.
    ApiTestHarness api(Matchmaking(32, 0));
    const TestPlayer player = api.NewPlayer();
    const auto joined = api.Post("/matchmaking/join", kSolo, player.token);
    EXPECT_EQ(joined.body["status"], "matched");
    EXPECT_EQ(joined.body["room"]["members"].size(), 1u);
}

TEST(RoomServiceTest, CancelLeavesTheQueue)
{
    ApiTestHarness api(Matchmaking(32, 5000));
    const TestPlayer player = api.NewPlayer();
    ASSERT_EQ(api.Post("/matchmaking/join", kSolo, player.token).body["status"], "waiting");
    const auto cancelled = api.Post("/matchmaking/cancel", {}, player.token);
    EXPECT_EQ(cancelled.status, 200);
    EXPECT_EQ(cancelled.body["status"], "cancelled");
    // Twice the fill window: a queue row that survived the cancel would be due by now, and the
    // poll below would turn it into a room.
    api.clock.AdvanceMs(10'000);
    EXPECT_EQ(api.Get("/rooms/current", player.token).body["status"], "none");
    // Nothing of the player is left in the queue, and no room was made for it.
    EXPECT_EQ(api.TablesMentioning(player.userId), (std::vector<std::string>{"devices", "tokens", "users"}));
}

TEST(RoomServiceTest, CancelAfterTheRoomFormedTakesThePlayerOutOfIt)
{
    ApiTestHarness api(Matchmaking(2, 60'000));
    const TestPlayer a = api.NewPlayer();
    const TestPlayer b = api.NewPlayer();
    api.Post("/matchmaking/join", kSolo, a.token);
    // b's join brings the queue to the minimum of 2, so b is answered with the room while a is
    // already a member without having been told.
    const std::string roomId = api.Post("/matchmaking/join", kSolo, b.token).body["room"]["id"];
    // a gave up before its poll saw the room.
    api.Post("/matchmaking/cancel", {}, a.token);
    EXPECT_EQ(api.Get("/rooms/current", a.token).body["status"], "none");
    const auto room = api.Get("/rooms/current", b.token).body["room"];
    EXPECT_EQ(room["id"], roomId);
    ASSERT_EQ(room["members"].size(), 1u);
    // The sole remaining member must be the host, whichever of the two held that role when the
    // room was formed.
    EXPECT_EQ(room["host_user_id"], b.userId);
}

TEST(RoomServiceTest, CancelKeepsARoomThePlayerHasPickedUp)
{
    // min-players 2: a joins and waits, b's join forms the room and answers b with it.
    enum class Before { Nothing, Poll, RepeatJoin };
    // `bCancels` picks who cancels, `before` is what that player does between the forming of the
    // room and the cancel, and `stays` tells whether the membership must survive.
    const struct {
        const char* name;
        bool bCancels;
        Before before;
        bool stays;
    } cases[] = {
        {"b was answered by its own join", true, Before::Nothing, true},
        {"a saw the room on a poll", false, Before::Poll, true},
        {"a saw the room on a repeated join", false, Before::RepeatJoin, true},
        {"a never saw the room", false, Before::Nothing, false},
    };
    // A fresh harness for each case, since a room or queue row left by one case would change what
    // the joins of the next one answer.
    for (const auto& c : cases) {
        ApiTestHarness api(Matchmaking(2, 60'000));
        const TestPlayer a = api.NewPlayer();
        const TestPlayer b = api.NewPlayer();
        ASSERT_EQ(api.Post("/matchmaking/join", kSolo, a.token).body["status"], "waiting");
        // b's own join both forms the room and counts as b's pick-up, which is why the first case
        // needs no further step before its cancel.
        const auto formed = api.Post("/matchmaking/join", kSolo, b.token);
        ASSERT_EQ(formed.body["status"], "matched") << c.name;
        const std::string roomId = formed.body["room"]["id"];
        const TestPlayer& canceller = c.bCancels ? b : a;
        const TestPlayer& other = c.bCancels ? a : b;
        if (c.before == Before::Poll) {
            ASSERT_EQ(api.Get("/rooms/current", canceller.token).body["room"]["id"], roomId) << c.name;
        } else if (c.before == Before::RepeatJoin) {
            ASSERT_EQ(api.Post("/matchmaking/join", kSolo, canceller.token).body["room"]["id"], roomId) << c.name;
        }

        // Taken after the poll or repeated join, because those replies write the pick-up mark
        // themselves. From here on only the cancel could change the data.
        const std::string before = api.DumpDatabase();
        const auto cancelled = api.Post("/matchmaking/cancel", {}, canceller.token);
        EXPECT_EQ(cancelled.status, 200) << c.name;
        EXPECT_EQ(cancelled.body["status"], "cancelled") << c.name;
        // For a room already picked up the cancel still answers "cancelled" but must not write
        // anything. In the last case it removes a's membership, so the dumps are not compared.
        if (c.stays) {
            EXPECT_EQ(api.DumpDatabase(), before) << c.name;
        }
        // The dump comparison has to come before this poll, since answering with a room may write
        // to the database.
        const auto mine = api.Get("/rooms/current", canceller.token).body;
        EXPECT_EQ(mine["status"], c.stays ? "matched" : "none") << c.name;
        const auto theirs = api.Get("/rooms/current", other.token).body["room"];
        EXPECT_EQ(theirs["id"], roomId) << c.name;
        // The other player keeps the room either way; only the count differs, 2 when the canceller
        // stays and 1 when it was taken out.
        EXPECT_EQ(theirs["members"].size(), c.stays ? 2u : 1u) << c.name;
    }
}

TEST(RoomServiceTest, CreatedRoomsClampTheirSize)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    // `sent` is a JSON value rather than an int so that the table can also hold null, which takes
    // the default of 32. Numbers are held to 2..64: -5 becomes 2, 10 stays 10 and 100 becomes 64.
    const struct {
        nlohmann::json sent;
        int size;
    } cases[] = {{1, 2}, {-5, 2}, {0, 2}, {2, 2}, {10, 10}, {64, 64}, {100, 64}, {nullptr, 32}};
    // The same player hosts every room in turn, so creating one must also work while an earlier
    // room of that player is still open.
    for (const auto& c : cases) {
        const auto reply =
            api.Post("/rooms", {{"mode", "solo"}, {"region", "me"}, {"ruleset", ""}, {"max_players", c.sent}},
                     player.token);
        ASSERT_EQ(reply.status, 200) << c.sent;
        EXPECT_EQ(reply.body["status"], "matched");
        EXPECT_EQ(reply.body["room"]["max_players"], c.size) << c.sent;
        // The blank ruleset sent above falls back to "classic"; the next request shows that a
        // named one is kept.
        EXPECT_EQ(reply.body["room"]["ruleset"], "classic");
    }
    const auto trial = api.Post("/rooms", {{"mode", "solo"}, {"region", "me"}, {"ruleset", "combat_v1"}, {"max_players", 32}},
                                player.token);
    EXPECT_EQ(trial.body["room"]["ruleset"], "combat_v1");
    EXPECT_EQ(trial.body["room"]["code"].get<std::string>().size(), 6u);
    // Blank mode and region take the defaults.
    const auto blank = api.Post("/rooms", {{"mode", ""}, {"region", ""}, {"max_players", 8}}, player.token);
    EXPECT_EQ(blank.body["room"]["mode"], "squad");
    EXPECT_EQ(blank.body["room"]["region"], "me");
}

TEST(RoomServiceTest, JoinByCodeAndLeaveOnlyTheCallersMembership)
{
    ApiTestHarness api;
    const TestPlayer host = api.NewPlayer();
    const TestPlayer guest = api.NewPlayer();
    const TestPlayer late = api.NewPlayer();
    // A size of 2 makes host and guest fill the room, so the third player can be refused for lack
    // of space.
    const auto created =
        api.Post("/rooms", {{"mode", "solo"}, {"region", "me"}, {"ruleset", "combat_v1"}, {"max_players", 2}}, host.token);
    const std::string code = created.body["room"]["code"];
    // Together with the spaces added around it, the lower-case copy checks that a code is matched
    // without regard to case or surrounding blanks.
    std::string lower = code;
    for (char& c : lower) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    const auto joined = api.Post("/rooms/join", {{"code", " " + lower + " "}}, guest.token);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["status"], "joined");
    EXPECT_EQ(joined.body["room"]["members"].size(), 2u);

    // Three refusals are kept apart: 409 for a full room, 404 for a well-formed code that matches
    // no room, and 400 for an empty code.
    const auto full = api.Post("/rooms/join", {{"code", code}}, late.token);
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(full.body["error"], "room_full");
    EXPECT_EQ(api.Post("/rooms/join", {{"code", "ZZZZZZ"}}, late.token).status, 404);
    EXPECT_EQ(api.Post("/rooms/join", {{"code", ""}}, late.token).status, 400);

    // The host leaves: the guest stays and hosts.
    EXPECT_EQ(api.Post("/rooms/leave", {}, host.token).status, 200);
    EXPECT_EQ(api.Get("/rooms/current", host.token).body["status"], "none");
    const auto room = api.Get("/rooms/current", guest.token).body["room"];
    ASSERT_EQ(room["members"].size(), 1u);
    EXPECT_EQ(room["members"][0]["user_id"], guest.userId);
    // Leaving hands the host role over instead of closing the room, so the guest's match goes on.
    EXPECT_EQ(room["host_user_id"], guest.userId);
}

TEST(RoomServiceTest, RoomStopsBeingCurrentAndLiveAfterAResultOrTheAgeLimit)
{
    ServiceSettings settings = Matchmaking(2, 60'000);
    // 30 minutes, or 1,800,000 ms. It is kept in `settings` because the end time and the clock
    // step below are computed from it.
    settings.roomMaxAgeMs = 30 * 60'000;
    ApiTestHarness api(settings);
    const TestPlayer a = api.NewPlayer();
    const TestPlayer b = api.NewPlayer();
    api.Post("/matchmaking/join", kSolo, a.token);
    const std::string roomId = api.Post("/matchmaking/join", kSolo, b.token).body["room"]["id"];
    // What the match relay asks: who a token acts for, and the live room with its members and its end.
    GameApi& game = api.Host().Api();
    EXPECT_EQ(game.AuthenticateToken(a.token), a.userId);
    EXPECT_EQ(game.AuthenticateToken("not-a-token"), std::nullopt);
    EXPECT_EQ(game.AuthenticateToken(""), std::nullopt);
    const auto live = game.FindLiveRoom(roomId);
    ASSERT_TRUE(live.has_value());
    EXPECT_EQ(live->ruleset, "classic");
    EXPECT_THAT(live->members, ::testing::UnorderedElementsAre(a.userId, b.userId));
    EXPECT_EQ(live->endsAtMs, live->createdAtMs + settings.roomMaxAgeMs);
    EXPECT_EQ(game.FindLiveRoom("no-such-room"), std::nullopt);

    // A result that names the room ends the match for its sender only: a's next poll says "none"
    // while b still gets the room.
    ASSERT_EQ(api.Post("/profile/result",
                       {{"won", false}, {"kills", 0}, {"placement", 2}, {"room_id", roomId}, {"result_key", "room-" + roomId}},
                       a.token)
                  .status,
              200);
    EXPECT_EQ(api.Get("/rooms/current", a.token).body["status"], "none");
    EXPECT_EQ(api.Get("/rooms/current", b.token).body["room"]["id"], roomId);

    // The clock has not moved since the room was formed, so this lands exactly on `endsAtMs`. The
    // limit is exclusive: at that millisecond the room is live neither for b's poll nor for the
    // relay.
    api.clock.AdvanceMs(settings.roomMaxAgeMs);
    EXPECT_EQ(api.Get("/rooms/current", b.token).body["status"], "none");
    EXPECT_EQ(game.FindLiveRoom(roomId), std::nullopt);
    // A new join after the old match queues afresh.
    EXPECT_EQ(api.Post("/matchmaking/join", kSolo, b.token).body["status"], "waiting");
}

TEST(RoomServiceTest, SquadModeAnswersWithTheLeadersSquadRoom)
{
    ApiTestHarness api(Matchmaking(32, 60'000));
    const TestPlayer leader = api.NewPlayer("Lead");
    const TestPlayer mate = api.NewPlayer("Mate");
    // The order matters: the two become friends first, then the leader opens a squad and invites
    // the friend. Each id is read from the receiver's list, as that player's client would do.
    api.Post("/friends/request", {{"username", "Mate"}}, leader.token);
    const std::string requestId = api.Get("/friends/requests", mate.token).body["requests"][0]["id"];
    api.Post("/friends/requests/" + requestId + "/accept", {}, mate.token);
    const std::string squadId = api.Post("/squads", {}, leader.token).body["squad"]["id"];
    api.Post("/squads/invite", {{"friend_id", mate.userId}}, leader.token);
    const std::string inviteId = api.Get("/squads/invites", mate.token).body["invites"][0]["id"];
    api.Post("/squads/invites/" + inviteId + "/accept", {}, mate.token);

    const nlohmann::json squadMode = {{"mode", "squad"}, {"region", "me"}, {"max_players", 32}};
    // In squad mode a member does not fall back to the queue: without a room from the leader the
    // join is refused with 409 rather than "waiting".
    const auto early = api.Post("/matchmaking/join", squadMode, mate.token);
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.body["error"], "squad_room_missing");

    const auto created = api.Post("/rooms", {{"mode", "squad"}, {"region", "me"}, {"ruleset", "classic"}, {"max_players", 32}},
                                  leader.token);
    ASSERT_EQ(created.status, 200);
    const auto members = created.body["room"]["members"];
    // The mate has sent no request since the refusal; the leader's create call alone brought both
    // squad members in.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]["squad_id"], squadId);
    EXPECT_EQ(members[1]["squad_id"], squadId);

    // Both are matched at once despite a minimum of 32 and a 60 s window, because squad mode looks
    // up the leader's room instead of queueing.
    for (const auto* player : {&leader, &mate}) {
        const auto matched = api.Post("/matchmaking/join", squadMode, player->token);
        EXPECT_EQ(matched.body["status"], "matched");
        EXPECT_EQ(matched.body["room"]["id"], created.body["room"]["id"]);
    }
}

TEST(RoomServiceTest, FailedCodeJoinsAreLimitedPerAccount)
{
    ApiTestHarness api;
    const TestPlayer host = api.NewPlayer();
    const TestPlayer guesser = api.NewPlayer();
    const TestPlayer other = api.NewPlayer();
    const std::string code =
        api.Post("/rooms", {{"mode", "solo"}, {"region", "me"}, {"max_players", 64}}, host.token).body["room"]["code"];
    // Room codes are generated, so the wrong guess is chosen to differ from the real one. Both
    // candidates are well formed and so count as failures (404), unlike "bad code", which is
    // rejected with 400 and not counted.
    const std::string wrong = code == "ZZZZZZ" ? "YYYYYY" : "ZZZZZZ";

    // Each step: advance the clock, the code tried, and the answer (with `retry_after` for a 429).
    const struct {
        std::int64_t advanceMs;
        std::string code;
        int status;
        int retryAfter;
    } steps[] = {
        {0, wrong, 404, 0},      {1000, wrong, 404, 0},  {0, code, 200, 0}, // a right code does not count
        {0, "bad code", 400, 0}, {0, wrong, 404, 0},     {0, wrong, 404, 0},   {0, wrong, 404, 0},
        {0, wrong, 404, 0},      {0, wrong, 404, 0},     {0, wrong, 404, 0},   {0, wrong, 404, 0},
        {0, wrong, 404, 0}, // the 10th failure within the minute
        {0, wrong, 429, 59},     {0, code, 429, 59}, // held back whatever the code
        {58'500, wrong, 429, 1}, {499, wrong, 429, 1},
        {1, wrong, 404, 0}, // the first failure left the window; this one counts again
        {0, wrong, 429, 1},
        {1000, code, 200, 0}, // the nine failures at 1 s left the window
        {0, wrong, 404, 0},
    };
    int n = 0;
    for (const auto& step : steps) {
        api.clock.AdvanceMs(step.advanceMs);
        // Compared after every reply other than 200: a failed or refused try must leave the
        // database as it was, so the failure count cannot live there.
        const std::string before = api.DumpDatabase();
        const auto reply = api.Post("/rooms/join", {{"code", step.code}}, guesser.token);
        EXPECT_EQ(reply.status, step.status) << "step " << n;
        if (step.status == 429) {
            EXPECT_EQ(reply.body["error"], "too_many_attempts") << "step " << n;
            EXPECT_EQ(reply.body["retry_after"], step.retryAfter) << "step " << n;
        } else {
            EXPECT_FALSE(reply.body.contains("retry_after")) << "step " << n;
        }
        if (step.status != 200) {
            EXPECT_EQ(api.DumpDatabase(), before) << "step " << n;
        }
        ++n;
    }
    // The limit is the guesser's own: another account joins at once.
    EXPECT_EQ(api.Post("/rooms/join", {{"code", code}}, other.token).status, 200);
}

} // namespace
} // namespace Zor::Backend::Service
