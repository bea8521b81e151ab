/*
 * Checks the room client from two sides: one fixture drives it against the real game API service
 * with a clock the test can advance, the other against a server whose replies are scripted word
 * for word. In both, a helper starts one operation as a coroutine and returns the recorded answer.
 * The tests then compare that answer with the two places a room is kept, LastRoom and
 * MatchRoomState. A session must be saved before an operation can send anything, so SignIn comes
 * first except where its absence is the point.
 */
#include "backend/QamMatchRoomClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSession.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/Outcome.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;

// Rooms and matchmaking end to end against the real game API service.
class MatchRoomServiceTest : public Testing::GameApiFixture {
 protected:
  void SetUp() override {
    GameApiFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamMatchRoomClient>().get();
  }
  // A single queued player is below the minimum of 32, so matchmaking answers "waiting" until the
  // 5,000 ms fill window has passed. The matchmaking tests depend on both numbers and advance the
  // clock by 6,000 ms to get past the window.
  Service::ServiceSettings ServiceSettings() const override {
    Service::ServiceSettings settings;
    settings.matchMinPlayers = 32;
    settings.matchFillWindowMs = 5'000;
    return settings;
  }
  // Makes a new player on every call and saves it as the current session. A second call therefore
  // switches the same client to another player, while the room state stays as it was.
  void SignIn() {
    auto player = api->NewPlayer();
    QamApiUser user;
    user.id = player.userId;
    user.username = player.username;
    QamGameSession::Save(player.token, user);
  }
  // Takes a callable that receives the done callback and returns the routine to run. The checks
  // are EXPECT because an ASSERT cannot be used in a function that returns a value; after a
  // timeout the outcome comes back with zero calls.
  template <class Op>
  Outcome Call(Op op) {
    Outcome outcome;
    client->StartCoroutine(op(outcome.Done()));
    EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; }, 15.0));
    // One more step gives a wrong second call of done the chance to show up before the count is
    // checked.
    Step();
    EXPECT_EQ(outcome.calls, 1) << "done is called exactly once";
    return outcome;
  }

  QamMatchRoomClient* client = nullptr;
};

TEST_F(MatchRoomServiceTest, WithoutSessionEveryOperationAnswersAtOnce) {
  std::vector<std::function<engine::Routine(QamDone)>> ops = {
      [&](QamDone d) { return client->CreateRoom("squad", "me", 32, d); },
      [&](QamDone d) { return client->CreateAuthorityTrial(32, d); },
      [&](QamDone d) { return client->JoinRoom("ABCD", d); },
      [&](QamDone d) { return client->LoadMyRoom(d); },
      [&](QamDone d) { return client->TryMatchmake(d); },
      [&](QamDone d) { return client->CancelMatchmaking(d); },
      [&](QamDone d) { return client->LeaveRoom(d); },
  };
  for (auto& op : ops) {
    Outcome outcome;
    // Nothing steps the engine between this start and the checks, so the answer has to arrive
    // before StartCoroutine returns.
    client->StartCoroutine(op(outcome.Done()));
    EXPECT_EQ(outcome.calls, 1) << "answered synchronously";
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, "QAM session unavailable.");
  }
  client->StartCoroutine(client->LoadMyRoom(nullptr));  // a missing done is allowed
  // Leaves time for a stray request to reach the service; without the wait, the empty log below
  // would prove little.
  RunFor(0.5);
  EXPECT_EQ(Served("GET", "/rooms/current"), 0);
  EXPECT_EQ(api->Logs().size(), 0u) << "nothing was sent";
}

// Follows one room through its life: created, joined by somebody else, read again, left, and then
// read once more when there is none.
TEST_F(MatchRoomServiceTest, CreateLoadAndLeaveARoom) {
  SignIn();
  auto created = Call([&](QamDone d) { return client->CreateRoom("squad", "me", 8, d); });
  ASSERT_TRUE(created.ok) << created.text;
  EXPECT_EQ(created.text, "matched");
  ASSERT_TRUE(QamMatchRoomClient::LastRoom());
  // A copy, because LastRoom returns a reference to state that the later load overwrites and the
  // leave resets.
  const RoomInfo room = *QamMatchRoomClient::LastRoom();
  EXPECT_FALSE(room.code.empty());
  EXPECT_EQ(room.ruleset, "classic");
  ASSERT_TRUE(MatchRoomState::Instance()) << "Store creates the persistent state object";
  EXPECT_EQ(MatchRoomState::Instance()->gameObject()->name(), "MatchRoomState");
  EXPECT_EQ(MatchRoomState::MatchId(), room.id);
  EXPECT_EQ(MatchRoomState::Mode(), "squad");
  EXPECT_EQ(MatchRoomState::Region(), "me");
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 8);
  EXPECT_EQ(MatchRoomState::MemberCount(), 1);

  // Another player joins by code; the next read of the room counts them.
  auto other = api->NewPlayer();
  // Posted straight to the service with the other player's token, so the client knows nothing of
  // it. Its stored member count is still 1 until LoadMyRoom brings the new list with 2.
  ASSERT_EQ(api->Post("/rooms/join", {{"code", room.code}}, other.token).status, 200);
  auto loaded = Call([&](QamDone d) { return client->LoadMyRoom(d); });
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.text, "matched");
  EXPECT_EQ(MatchRoomState::MemberCount(), 2);

  auto left = Call([&](QamDone d) { return client->LeaveRoom(d); });
  EXPECT_TRUE(left.ok) << left.text;
  EXPECT_EQ(left.text, "");
  EXPECT_FALSE(QamMatchRoomClient::LastRoom());
  EXPECT_FALSE(MatchRoomState::HasMatch());

  // The service no longer has a room for this player, which is a successful answer with the text
  // "none" and not a failure.
  auto none = Call([&](QamDone d) { return client->LoadMyRoom(d); });
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.text, "none");
}

TEST_F(MatchRoomServiceTest, TrialRoomAndJoinByCode) {
  SignIn();
  auto trial = Call([&](QamDone d) { return client->CreateAuthorityTrial(32, d); });
  ASSERT_TRUE(trial.ok) << trial.text;
  ASSERT_TRUE(QamMatchRoomClient::LastRoom());
  EXPECT_EQ(QamMatchRoomClient::LastRoom()->ruleset, "combat_v1");
  EXPECT_EQ(QamMatchRoomClient::LastRoom()->mode, "solo");
  // The code and the match id are copied out before the next operations replace the stored room.
  const std::string code = QamMatchRoomClient::LastRoom()->code;
  const std::string matchId = MatchRoomState::MatchId();

  // A second device joins the trial room by its code.
  SignIn();
  // The match id is the same as before the join, so it alone would not show that the reply was
  // stored; the member count of 2 does.
  auto joined = Call([&](QamDone d) { return client->JoinRoom(code, d); });
  ASSERT_TRUE(joined.ok) << joined.text;
  EXPECT_EQ(joined.text, "joined");
  EXPECT_EQ(MatchRoomState::MatchId(), matchId);
  EXPECT_EQ(MatchRoomState::MemberCount(), 2);

  // A code that names no room: the failure text is the reply body; the room state stays as it was.
  auto missing = Call([&](QamDone d) { return client->JoinRoom("ZZZZ9999", d); });
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.text.find("room_not_found"), std::string::npos) << missing.text;
  EXPECT_EQ(MatchRoomState::MatchId(), matchId);
}

// Goes through the queue with one player and shows that the client learns of a match only by
// asking again, since it does not poll by itself.
TEST_F(MatchRoomServiceTest, MatchmakingWaitsThenMatchesAndCancelKeepsTheRoom) {
  SignIn();
  auto waiting = Call([&](QamDone d) { return client->TryMatchmake(d); });
  ASSERT_TRUE(waiting.ok) << waiting.text;
  EXPECT_EQ(waiting.text, "waiting");
  EXPECT_FALSE(MatchRoomState::HasMatch());

  api->clock.AdvanceMs(6'000);  // the fill window is over: the queue becomes a room
  // The clock now stands 6,000 ms on, past the 5,000 ms window, so the repeated request gets a
  // room although only one of 32 players is there.
  auto matched = Call([&](QamDone d) { return client->TryMatchmake(d); });
  ASSERT_TRUE(matched.ok) << matched.text;
  EXPECT_EQ(matched.text, "matched");
  EXPECT_TRUE(MatchRoomState::HasMatch());
  EXPECT_EQ(MatchRoomState::Mode(), "solo") << "no lobby state sends solo";
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 32);
  const std::string matchId = MatchRoomState::MatchId();

  // Cancelling after the match succeeds but calls neither Store nor Forget, so both copies of the
  // room must survive it.
  auto cancelled = Call([&](QamDone d) { return client->CancelMatchmaking(d); });
  EXPECT_TRUE(cancelled.ok) << cancelled.text;
  EXPECT_EQ(cancelled.text, "cancelled");
  EXPECT_EQ(MatchRoomState::MatchId(), matchId) << "cancel leaves the stored room in place";
  ASSERT_TRUE(QamMatchRoomClient::LastRoom());
}

TEST_F(MatchRoomServiceTest, SquadModeInTheLobbyMatchmakesASquadRoom) {
  // TryMatchmake finds this component through LobbyState::Instance, so creating it and setting its
  // mode is enough; nothing is handed to the client.
  auto* lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  lobby->SetMode(Lobby::MatchMode::Squad);
  SignIn();
  auto outcome = Call([&](QamDone d) { return client->TryMatchmake(d); });
  EXPECT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(outcome.text, "waiting");
  api->clock.AdvanceMs(6'000);
  outcome = Call([&](QamDone d) { return client->TryMatchmake(d); });
  EXPECT_EQ(outcome.text, "matched");
  EXPECT_EQ(MatchRoomState::Mode(), "squad");
}

// Reply tables against the scripted game API: replies the real service never gives.
class MatchRoomWireTest : public Testing::ScriptedFixture {
 protected:
  // Signs in during set-up, because without a session the client would answer at once and the
  // scripted replies would not be asked for.
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamMatchRoomClient>().get();
    SignIn();
  }
  template <class Op>
  Outcome Do(Op op) {
    return Call(client, op);
  }
  // Parses with exceptions turned off, so a malformed body gives a discarded value instead of
  // throwing here. With no request recorded it gives null, and a comparison with the expected
  // value then fails.
  static nlohmann::json LastBody(const std::vector<Testing::RecordedRequest>& sent) {
    return sent.empty() ? nlohmann::json() : nlohmann::json::parse(sent.back().body, nullptr, false);
  }
  // Puts a known room in place by the client's own path, a scripted "/rooms/current" reply read by
  // LoadMyRoom. The id is pasted into the JSON unescaped, so it must hold no quotes or
  // backslashes. The scripted reply stays behind, and a test that needs another answer from that
  // endpoint has to script it again.
  void StoreRoom(const std::string& id) {
    server->Reply("GET", "/rooms/current", 200,
                  R"({"status":"matched","room":{"id":")" + id +
                      R"(","mode":"solo","region":"me","max_players":16,)"
                      R"("members":[{"user_id":"a"}]}})");
    ASSERT_EQ(Do([&](QamDone d) { return client->LoadMyRoom(d); }).text, "matched");
    ASSERT_EQ(MatchRoomState::MatchId(), id);
  }
  QamMatchRoomClient* client = nullptr;
};

TEST_F(MatchRoomWireTest, CreateRoomClampsSizeAndFillsBlankModeAndRegion) {
  // Scripted once and served for every case below; the cases differ only in what the client sends.
  server->Reply("POST", "/rooms", 200, R"({"ok":true,"status":"matched","room":{"id":"r1","mode":"squad"}})");
  struct Case {
    std::string mode, region;
    int maxPlayers;
    std::string sentMode, sentRegion;
    int sentPlayers;
  };
  // Each row gives the arguments, then the values expected in the body. For example, 100 is cut to
  // 64, -7 is raised to 2, the limits 2 and 64 pass unchanged, and a region holding only a tab is
  // sent as "me".
  const Case cases[] = {{"squad", "me", 1, "squad", "me", 2}, {"squad", "me", 100, "squad", "me", 64},
                        {"solo", "eu", 0, "solo", "eu", 2},   {"solo", "eu", -7, "solo", "eu", 2},
                        {"solo", "eu", 2, "solo", "eu", 2},   {"solo", "eu", 64, "solo", "eu", 64},
                        {"", "", 32, "squad", "me", 32},      {"  ", "\t", 33, "squad", "me", 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + "/" + c.region + "/" + std::to_string(c.maxPlayers));
    auto outcome = Do([&](QamDone d) { return client->CreateRoom(c.mode, c.region, c.maxPlayers, d); });
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, "matched");
    auto sent = server->Requests("POST", "/rooms");
    ASSERT_FALSE(sent.empty());
    // Compares the raw text with an ordered_json dump, which keeps the order of insertion. A plain
    // nlohmann::json object sorts its keys, so it could not show the order in which the record is
    // written.
    EXPECT_EQ(
        sent.back().body,
        nlohmann::ordered_json(
            {{"mode", c.sentMode}, {"region", c.sentRegion}, {"ruleset", "classic"}, {"max_players", c.sentPlayers}})
            .dump())
        << "keys in order";
    EXPECT_EQ(sent.back().Header("content-type"), "application/json");
    EXPECT_EQ(sent.back().Header("authorization"), "Bearer tok-1");
  }
}

TEST_F(MatchRoomWireTest, MatchmakingSendsTheLobbyMode) {
  server->Reply("POST", "/matchmaking/join", 200, R"({"status":"waiting"})");
  Do([&](QamDone d) { return client->TryMatchmake(d); });
  auto body = LastBody(server->Requests("POST", "/matchmaking/join"));
  EXPECT_EQ(body["mode"], "solo") << "no lobby state sends solo";
  EXPECT_EQ(body["region"], "me");
  EXPECT_EQ(body["max_players"], 32);

  // A lobby object on which no mode has been set still gives "solo"; only the explicit Squad
  // choice below changes what is sent. The mode is read anew on each call, so the client needs no
  // restart.
  auto* lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  Do([&](QamDone d) { return client->TryMatchmake(d); });
  EXPECT_EQ(LastBody(server->Requests("POST", "/matchmaking/join"))["mode"], "solo");
  lobby->SetMode(Lobby::MatchMode::Squad);
  Do([&](QamDone d) { return client->TryMatchmake(d); });
  EXPECT_EQ(LastBody(server->Requests("POST", "/matchmaking/join"))["mode"], "squad");
}

// Runs each reply against a room stored beforehand and checks the answer text together with what
// became of that room. Success stores or clears it, and every failure in the table keeps it.
TEST_F(MatchRoomWireTest, MatchmakingReplyTable) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    // The expected answer of the client, which does not follow the "ok" field of the reply: one
    // row replies with ok false and still succeeds.
    bool ok;
    std::string text;
    // The room state after the call: "kept" (the room stored before), "new" (m-new), "cleared".
    std::string state;
  };
  // The rows follow the branches of TryMatchmake and then the failures before them. A matched
  // reply with the id "  " is not usable and is not "waiting" either, so it ends in the last
  // branch; its error is blank, which gives "QAM matchmaking failed.". For failed transfers the
  // text is the reply body, else the status line, else the client's own message, as the last three
  // rows show.
  const std::vector<Case> cases = {
      {"matched in upper case stores the room", 200,
       R"({"ok":true,"status":"MATCHED","room":{"id":"m-new","mode":"solo","region":"me","max_players":32,)"
       R"("members":[{},{},{}]}})",
       true, "matched", "new"},
      {"ok is never consulted", 200, R"({"ok":false,"status":"matched","room":{"id":"m-new"}})", true, "matched",
       "new"},
      {"waiting in mixed case forgets the room", 200, R"({"ok":true,"status":"WaItInG"})", true, "waiting", "cleared"},
      {"matched without a room id falls through to the error", 200,
       R"({"status":"matched","room":{"id":""},"error":"no room yet"})", false, "no room yet", "kept"},
      {"matched with a blank id and no error", 200, R"({"status":"matched","room":{"id":"  "}})", false,
       "QAM matchmaking failed.", "kept"},
      {"matched without a room", 200, R"({"status":"matched"})", false, "QAM matchmaking failed.", "kept"},
      {"unknown status with a blank error", 200, R"({"status":"queued","error":"   "})", false,
       "QAM matchmaking failed.", "kept"},
      {"a room without matched status is not stored", 200, R"({"status":"","room":{"id":"m-new"},"error":"odd"})",
       false, "odd", "kept"},
      {"not JSON", 200, "matched", false, "Invalid QAM matchmaking response.", "kept"},
      {"null document", 200, "null", false, "Invalid QAM matchmaking response.", "kept"},
      {"server error with body", 500, R"({"ok":false,"error":"queue_down"})", false,
       R"({"ok":false,"error":"queue_down"})", "kept"},
      {"server error without body", 503, "", false, "HTTP/1.1 503 Service Unavailable", "kept"},
      {"redirect is a failure and is not followed", 302, "", false, "QAM room request failed.", "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored anew for each row, since an earlier row may have replaced or cleared it; otherwise
    // "kept" could not be told from a leftover.
    StoreRoom("m-old");
    server->Reply("POST", "/matchmaking/join", c.status, c.body);
    auto outcome = Do([&](QamDone d) { return client->TryMatchmake(d); });
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
    // Both copies are checked in each branch, because Store and Forget have to change them
    // together.
    if (c.state == "new") {
      EXPECT_EQ(MatchRoomState::MatchId(), "m-new");
      ASSERT_TRUE(QamMatchRoomClient::LastRoom());
      EXPECT_EQ(QamMatchRoomClient::LastRoom()->id, "m-new");
    } else if (c.state == "kept") {
      EXPECT_EQ(MatchRoomState::MatchId(), "m-old");
      ASSERT_TRUE(QamMatchRoomClient::LastRoom());
      EXPECT_EQ(QamMatchRoomClient::LastRoom()->id, "m-old");
    } else {
      EXPECT_FALSE(MatchRoomState::HasMatch());
      EXPECT_FALSE(QamMatchRoomClient::LastRoom());
      EXPECT_TRUE(MatchRoomState::Instance()) << "cleared, not destroyed";
    }
  }
  // Exactly one request per row: a 500 or 503 is not retried, and the 302 does not lead to a
  // second one.
  EXPECT_EQ(server->Count("POST", "/matchmaking/join"), static_cast<int>(cases.size()));
}

TEST_F(MatchRoomWireTest, StoredRoomCountsAndOddRooms) {
  // Store passes max_players on as it came, so the 0 expected for -4 is the doing of
  // MatchRoomState.
  server->Reply("POST", "/rooms/join", 200, R"({"status":"joined","room":{"id":"m-3","max_players":-4}})");
  auto joined = Do([&](QamDone d) { return client->JoinRoom("CODE1", d); });
  EXPECT_TRUE(joined.ok);
  EXPECT_EQ(joined.text, "joined");
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 0) << "a negative size is stored as 0";
  EXPECT_EQ(MatchRoomState::MemberCount(), 0) << "no member list counts 0";
  EXPECT_EQ(LastBody(server->Requests("POST", "/rooms/join")), nlohmann::json({{"code", "CODE1"}}));

  // JoinRoom does not look at the id, so this room reaches LastRoom with its code, while
  // MatchRoomState reports no match for it.
  server->Reply("POST", "/rooms/join", 200, R"({"status":"joined","room":{"id":"","code":"ABCD"}})");
  joined = Do([&](QamDone d) { return client->JoinRoom("ABCD", d); });
  EXPECT_TRUE(joined.ok);
  EXPECT_EQ(joined.text, "joined");
  EXPECT_FALSE(MatchRoomState::HasMatch()) << "a room with an empty id is stored but is no match";
  ASSERT_TRUE(QamMatchRoomClient::LastRoom());
  EXPECT_EQ(QamMatchRoomClient::LastRoom()->code, "ABCD");

  server->Reply("POST", "/rooms/join", 200, R"({"ok":true,"status":"joined"})");
  joined = Do([&](QamDone d) { return client->JoinRoom("ABCD", d); });
  EXPECT_FALSE(joined.ok);
  EXPECT_EQ(joined.text, "QAM room response invalid.");

  // The same kind of room without an id that a join accepts is refused here, because CreateRoom
  // checks the id before storing.
  server->Reply("POST", "/rooms", 200, R"({"ok":true,"status":"matched","room":{"code":"X"}})");
  auto created = Do([&](QamDone d) { return client->CreateRoom("solo", "me", 8, d); });
  EXPECT_FALSE(created.ok);
  EXPECT_EQ(created.text, "QAM room response invalid.") << "a created room needs an id";
}

TEST_F(MatchRoomWireTest, LoadCancelAndLeave) {
  StoreRoom("m-1");
  server->Reply("POST", "/matchmaking/cancel", 200, R"({"status":"cancelled"})");
  auto cancelled = Do([&](QamDone d) { return client->CancelMatchmaking(d); });
  EXPECT_EQ(cancelled.text, "cancelled");
  EXPECT_EQ(MatchRoomState::MatchId(), "m-1") << "cancel leaves a stored room in place";
  EXPECT_EQ(server->Requests("POST", "/matchmaking/cancel").back().body, "{}");

  // A 500 ends the routine before the reply is read. Compare the 200 reply without a room further
  // down, which does clear the state.
  server->Reply("GET", "/rooms/current", 500, "");
  auto failed = Do([&](QamDone d) { return client->LoadMyRoom(d); });
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(MatchRoomState::MatchId(), "m-1") << "a transfer failure clears nothing";

  // A failed leave must not drop the room, since Forget runs only after a successful exchange.
  server->Reply("POST", "/rooms/leave", 500, R"({"error":"nope"})");
  auto leaveFailed = Do([&](QamDone d) { return client->LeaveRoom(d); });
  EXPECT_FALSE(leaveFailed.ok);
  EXPECT_EQ(leaveFailed.text, R"({"error":"nope"})");
  EXPECT_EQ(MatchRoomState::MatchId(), "m-1");

  server->Reply("GET", "/rooms/current", 200, R"({"ok":true,"status":"none"})");
  auto none = Do([&](QamDone d) { return client->LoadMyRoom(d); });
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.text, "none");
  EXPECT_FALSE(MatchRoomState::HasMatch());
  EXPECT_FALSE(QamMatchRoomClient::LastRoom());

  // The previous step cleared the state, so a room is stored again to give the successful leave
  // something to forget.
  StoreRoom("m-2");
  server->Reply("POST", "/rooms/leave", 200, R"({"status":"left"})");
  auto left = Do([&](QamDone d) { return client->LeaveRoom(d); });
  EXPECT_TRUE(left.ok);
  EXPECT_EQ(left.text, "");
  EXPECT_FALSE(MatchRoomState::HasMatch());
  EXPECT_EQ(server->Requests("POST", "/rooms/leave").back().body, "{}");
}

// The 199 letters leave one code unit under a cap of 200, but the emoji needs units 200 and 201.
// It is dropped whole, so the answer is 199 letters long and not 200.
TEST_F(MatchRoomWireTest, LongFailureBodiesAreCappedWithoutSplittingAPair) {
  // 199 letters then an emoji (two code units) that would straddle the cap, then more text.
  const std::string body = std::string(199, 'x') + "\xF0\x9F\x98\x80" + std::string(50, 'y');
  server->Reply("POST", "/rooms", 500, body);
  auto outcome = Do([&](QamDone d) { return client->CreateRoom("solo", "me", 8, d); });
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text, std::string(199, 'x'));
}

// LastRoom lives in the client's own state, so clearing MatchRoomState directly does not reach it;
// only the client's Forget empties both.
TEST_F(MatchRoomWireTest, ClearingTheStateElsewhereKeepsLastRoom) {
  StoreRoom("m-5");
  MatchRoomState::Instance()->Clear();
  ASSERT_TRUE(QamMatchRoomClient::LastRoom());
  EXPECT_EQ(QamMatchRoomClient::LastRoom()->id, "m-5");
}

TEST_F(MatchRoomWireTest, StoreRecreatesAMissingStateObject) {
  StoreRoom("m-6");
  engine::Destroy(MatchRoomState::Instance()->gameObject());
  // The object is checked for absence only after a step, which lets the destruction take effect.
  Step();
  ASSERT_FALSE(MatchRoomState::Instance());
  server->Reply("POST", "/rooms/leave", 200, "{}");
  // Leaving runs Forget while the state object is gone, so this also covers its null check.
  Do([&](QamDone d) { return client->LeaveRoom(d); });
  EXPECT_FALSE(MatchRoomState::Instance()) << "forgetting creates nothing";
  StoreRoom("m-7");
  // Storing the next room creates the object again, and a count of exactly one rules out
  // duplicates.
  EXPECT_EQ(engine::GameObject::FindAll("MatchRoomState", true).size(), 1u);
}

}  // namespace
}  // namespace Zor::Backend
