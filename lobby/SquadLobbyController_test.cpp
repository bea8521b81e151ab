/*
 * Exercises the squad controller at three levels. The first group taps through a booted lobby
 * while a second player acts by direct calls to the test service. The second calls the controller
 * itself, with session, squad and members forced into each refused combination. The last runs the
 * controller against a scripted server with no lobby and no squad state. Replies arrive over
 * several frames, so outcomes of requests are awaited with RunUntil, while local refusals are
 * checked at once.
 */
#include "lobby/SquadLobbyController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSession.h"
#include "backend/SquadLobbyState.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/testing/LogCapture.h"
#include "lobby/LobbyBackendRuntimeInstaller.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Lobby {
namespace {

using Testing::LobbyBootFixture;
using Testing::UITestDriver;
using Player = Backend::Service::Testing::TestPlayer;

// Drives the lobby as a player would. The helpers read the labels on the screen rather than the
// controller, so a status counts when it is actually displayed.
class SquadLobbyTest : public LobbyBootFixture {
 protected:
  Backend::Service::ServiceSettings ServiceSettings() const override {
    Backend::Service::ServiceSettings settings;
    // The same number as SquadRoomPlayers, the player count that the controller asks for when it
    // opens a squad room.
    settings.matchMinPlayers = 32;
    return settings;
  }
  std::string Status() const {
    auto* text = Screen()->teamStatusText.get();
    return text ? text->text() : "";
  }
  bool WaitForStatus(const std::string& text) {
    return RunUntil([&] { return Status() == text; }, 15.0);
  }
  std::string Body() const { return Screen()->sectionBodyText ? Screen()->sectionBodyText->text() : ""; }
  /// The other device's first pending squad invitation, accepted.
  void AcceptSquadInvite(const Player& device) {
    auto invites = api->Get("/squads/invites", device.token);
    ASSERT_EQ(invites.status, 200);
    ASSERT_FALSE(invites.body["invites"].empty()) << invites.raw;
    const std::string id = invites.body["invites"][0].value("id", "");
    ASSERT_EQ(api->Post("/squads/invites/" + id + "/accept", {}, device.token).status, 200);
  }
  // Closes the window first if it is shown, so that the Team tap opens the page anew and Body()
  // reflects the current squad.
  void Reopen() {
    if (Shown("LobbySectionModal")) TapAt("LobbySectionModal/Close");
    ASSERT_TRUE(TapAt("Team"));
  }
  static SquadLobbyState& Squad() { return *SquadLobbyState::Instance(); }
};

TEST_F(SquadLobbyTest, AFriendJoinsBothReadyAndTheLeadersStartOpensTheSquadRoom) {
  BootSignedIn();
  const std::string me = Backend::QamGameSession::Username();
  Player kaya = api->NewPlayer("kaya", "Kaya");
  // Friendship has to come first, because the invitation looks the name up among friends. Kaya
  // sends the request so that the player's Invites button has something to accept.
  ASSERT_EQ(api->Post("/friends/request", {{"username", me}}, kaya.token).status, 200);

  ASSERT_TRUE(TapAt("Team"));
  ASSERT_TRUE(Shown("LobbySectionModal/TeamControls"));
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Invites"));
  ASSERT_TRUE(WaitForStatus("Friend request accepted")) << Status();
  // The overview runs again after the acceptance: the new friend is counted and listed.
  ASSERT_TRUE(RunUntil([&] { return Body().find(" ONLINE / 1") != std::string::npos; }, 15.0)) << Body();
  EXPECT_NE(Body().find("Kaya"), std::string::npos) << Body();

  // Spaces and capitals differ on purpose from the username "kaya": the lookup has to trim the
  // name and ignore case.
  ASSERT_TRUE(UITestDriver::TypeInto(Path("LobbySectionModal/TeamControls/InviteName"), "  KAYA "));
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Invite"));
  // No squad exists yet, so this single tap covers creating one and then inviting into it; the
  // last status is that of the invitation.
  ASSERT_TRUE(WaitForStatus("Invite sent")) << Status();
  EXPECT_TRUE(Squad().HasSquad());
  EXPECT_TRUE(Squad().IsLeader());

  // Kaya joins and reports ready before the player's own Ready tap, because that tap reloads the
  // member list. A change made by the other device afterwards would not be in that reload.
  AcceptSquadInvite(kaya);
  ASSERT_EQ(api->Post("/squads/ready", {{"ready", true}}, kaya.token).status, 200);
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Ready"));
  ASSERT_TRUE(WaitForStatus("Ready")) << Status();
  // "Ready" is set in the same callback that starts the member reload, so the list may still be on
  // its way and has to be awaited.
  ASSERT_TRUE(RunUntil([&] { return Squad().AllReady() && Squad().Members().size() == 2; }, 15.0));

  Reopen();
  ASSERT_TRUE(RunUntil([&] { return Body().find("SQUAD  2/4   READY 2/2") != std::string::npos; }, 15.0)) << Body();
  EXPECT_NE(Body().find("QAM  •  " + me), std::string::npos) << Body();
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));

  // START in squad mode: the leader's squad room, then the match loads online in it.
  ASSERT_TRUE(TapAt("ModePanel/Squad"));
  // Created before the Start tap to catch the lines it leads to. The squad status is checked in
  // the log because the active scene is no longer the lobby by then.
  engine::testing::LogCapture logs;
  const int loads = engine::SceneManager::loadCount();
  ASSERT_TRUE(TapAt("Start"));
  ASSERT_TRUE(RunUntil([&] { return engine::SceneManager::loadCount() > loads; }, 20.0)) << logs.Dump();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Match");
  EXPECT_TRUE(logs.Contains("ZOR Squad: Squad room ready")) << logs.Dump();
  EXPECT_TRUE(logs.Contains("ZOR loading battle scene: Match (online matched)")) << logs.Dump();
  ASSERT_TRUE(Backend::MatchRoomState::HasMatch());
  EXPECT_EQ(Backend::MatchRoomState::Mode(), "squad");
}

TEST_F(SquadLobbyTest, AMembersStartOpensTeamWithTheLeaderRule) {
  BootSignedIn();
  const std::string me = Backend::QamGameSession::Username();
  Player lead = api->NewPlayer("leadbot", "Lead");
  // Friends both ways, a squad led by the other device, and the player invited into it.
  ASSERT_EQ(api->Post("/friends/request", {{"username", me}}, lead.token).status, 200);
  ASSERT_TRUE(TapAt("Team"));
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Invites"));
  ASSERT_TRUE(WaitForStatus("Friend request accepted")) << Status();
  // The squad and its invitation are made after the friend request is settled, so each Invites tap
  // has one thing to accept: first the friendship, then the squad.
  ASSERT_EQ(api->Post("/squads", {}, lead.token).status, 200);
  ASSERT_EQ(api->Post("/squads/invite", {{"friend_id", Backend::QamGameSession::UserId()}}, lead.token).status, 200);

  // No friend request pending: CHECK INVITES accepts the squad invitation.
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Invites"));
  ASSERT_TRUE(WaitForStatus("Invite accepted")) << Status();
  EXPECT_TRUE(Squad().HasSquad());
  EXPECT_FALSE(Squad().IsLeader());
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));

  ASSERT_TRUE(TapAt("ModePanel/Squad"));
  const int loads = engine::SceneManager::loadCount();
  ASSERT_TRUE(TapAt("Start"));
  // Nothing signals that a load will not happen, so the test lets some time pass and then compares
  // the load count with the one taken before the tap.
  RunFor(0.5);
  EXPECT_EQ(engine::SceneManager::loadCount(), loads) << "no match for a member";
  EXPECT_TRUE(Shown("LobbySectionModal"));
  EXPECT_TRUE(Has("LobbySectionModal", "TEAM"));
  EXPECT_EQ(Status(), "Only the squad leader can start matchmaking");

  // LEAVE: out of the squad, the window hidden.
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Leave"));
  // The window hides at once and is checked without waiting; the squad state is cleared when the
  // service has answered, so that is awaited.
  EXPECT_FALSE(Shown("LobbySectionModal"));
  ASSERT_TRUE(RunUntil([&] { return !Squad().HasSquad(); }, 15.0));
}

TEST_F(SquadLobbyTest, CreateInviteWithoutANameCreatesASquadAndLeaveEndsIt) {
  BootSignedIn();
  ASSERT_TRUE(TapAt("Team"));
  // The name field is left empty. InviteName would refuse a blank name with "Enter player name",
  // so the expected "Squad created" shows that the screen creates a plain squad instead.
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Invite"));
  ASSERT_TRUE(WaitForStatus("Squad created")) << Status();
  EXPECT_TRUE(Squad().HasSquad());
  EXPECT_TRUE(Squad().IsLeader());
  ASSERT_TRUE(RunUntil([&] { return Squad().Members().size() == 1; }, 15.0)) << "the members were loaded";
  // Squad mode as a leader whose only member is not ready: no room, TEAM with the rule.
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  ASSERT_TRUE(TapAt("ModePanel/Squad"));
  ASSERT_TRUE(TapAt("Start"));
  // Read without waiting, because the refusal is decided from local state before any request is
  // sent.
  EXPECT_EQ(Status(), "All squad members must be ready");
  EXPECT_TRUE(Shown("LobbySectionModal"));
  ASSERT_TRUE(TapAt("LobbySectionModal/TeamControls/Leave"));
  ASSERT_TRUE(RunUntil([&] { return !Squad().HasSquad(); }, 15.0));
  // Taken from the controller rather than the label, because the Leave button hides the window.
  EXPECT_TRUE(RunUntil([&] { return Screen()->boundSquadController->LastStatus() == "Left squad"; }, 15.0));
  EXPECT_EQ(Served("POST", "/rooms"), 0);
}

// The checks of StartSquadMatchmaking and InviteName, in order, without a request reaching the service.
class SquadRulesTest : public LobbyBootFixture {
 protected:
  void SetUp() override {
    LobbyBootFixture::SetUp();
    Boot();
    controller = engine::FindObjectOfType<SquadLobbyController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(RunUntil([] { return Backend::QamGameSession::IsAuthenticated(); }, 15.0));
    // The restore must finish before a test forces its own squad: a late reply without a squad
    // would clear the state, and the checks would then refuse for the wrong reason.
    RunFor(0.5);  // the squad restore of the new session
  }
  SquadLobbyController* controller = nullptr;
};

TEST_F(SquadRulesTest, StartSquadMatchmakingChecksInOrder) {
  using Backend::QamSquadClient;
  QamSquadClient::SquadMember ready;
  ready.is_ready = true;
  // Keeps its default flag, which the "one not ready" row relies on being false.
  QamSquadClient::SquadMember waiting;
  struct Case {
    const char* name;
    bool session;
    const char* squadId;
    bool leader;
    std::vector<QamSquadClient::SquadMember> members;
    const char* callbackText;
    const char* status;  // nullptr: no status set
  };
  // Each row breaks one condition and keeps the others met, so the text shows which check refused.
  // The row without members proves that an empty list does not pass as everyone being ready.
  const Case cases[] = {
      {"no session", false, "sq-1", true, {ready}, "QAM session unavailable", "Connecting to QAM server..."},
      {"no squad", true, "", true, {ready}, "Create a squad first", "Create a squad first"},
      {"leader, one not ready",
       true,
       "sq-1",
       true,
       {ready, waiting},
       "All squad members must be ready",
       "All squad members must be ready"},
      {"leader, no members",
       true,
       "sq-1",
       true,
       {},
       "All squad members must be ready",
       "All squad members must be ready"},
      {"member",
       true,
       "sq-1",
       false,
       {ready},
       "Only the squad leader can start matchmaking",
       "Only the squad leader can start matchmaking"},
  };
  // Token and user are read before the first row clears the session, so that the later rows can
  // sign in again with them.
  const std::string token = Backend::QamGameSession::AccessToken();
  Backend::QamApiUser user;
  user.id = Backend::QamGameSession::UserId();
  user.username = Backend::QamGameSession::Username();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.session)
      Backend::QamGameSession::Save(token, user);
    else
      Backend::QamGameSession::ClearToken();
    SquadLobbyState::Instance()->SetSquad(c.squadId, c.leader);
    SquadLobbyState::Instance()->SetMembers(c.members);
    // The marker keeps a status from an earlier row from passing as this one's; the two leader
    // rows in a row expect the same text.
    controller->SetStatus("-");
    int calls = 0;
    // Starts as true so that the check for false proves that the callback wrote it.
    bool ok = true;
    std::string text;
    // Capturing the loop's locals by reference works because every row is refused before a request
    // starts, so the callback has already run when the call returns.
    controller->StartSquadMatchmaking([&](bool o, const std::string& t) { ++calls, ok = o, text = t; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, c.callbackText);
    EXPECT_EQ(controller->LastStatus(), c.status);
  }
  // Without a room client: refused without a status.
  controller->roomClient = nullptr;
  controller->SetStatus("-");
  std::string text;
  // Session and squad are still those of the "member" row, so getting the room text instead of the
  // leader rule shows that the room client is checked first.
  controller->StartSquadMatchmaking([&](bool, const std::string& t) { text = t; });
  EXPECT_EQ(text, "QAM room service unavailable");
  EXPECT_EQ(controller->LastStatus(), "-");
  EXPECT_EQ(Served("POST", "/rooms"), 0);
}

TEST_F(SquadRulesTest, InviteNameChecksInOrder) {
  struct Case {
    const char* name;
    bool client;
    const char* squadId;
    bool leader;
    const char* invitee;
    const char* status;
  };
  // The blank names appear both with and without a squad, because those two cases are refused in
  // different methods: InviteName and CreateSquadAndInvite.
  const Case cases[] = {
      {"no squad client", false, "sq-1", true, "kaya", "Squad service unavailable"},
      {"no squad, blank name", true, "", true, "  ", "Enter player name"},
      {"not the leader", true, "sq-1", false, "kaya", "Only the squad leader can invite players"},
      {"leader, blank name", true, "sq-1", true, " \t", "Enter player name"},
  };
  // Kept so that the rows after the first, and the lookup at the end, get a working client back.
  auto squadClient = controller->squadClient;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller->squadClient = c.client ? squadClient : nullptr;
    SquadLobbyState::Instance()->SetSquad(c.squadId, c.leader);
    controller->SetStatus("-");
    controller->InviteName(c.invitee);
    EXPECT_EQ(controller->LastStatus(), c.status);
  }
  controller->squadClient = squadClient;
  // Counted before the direct call further down, which posts to the same path.
  EXPECT_EQ(Served("POST", "/squads"), 0);
  EXPECT_EQ(Served("POST", "/squads/invite"), 0);

  // A leader inviting a name that is no friend: looked up, not found.
  ASSERT_EQ(api->Post("/squads", {}, Backend::QamGameSession::AccessToken()).status, 200);
  // The made-up id is enough to pass the local squad and leader checks; the lookup ends with
  // nobody found, so no invitation is sent with it.
  SquadLobbyState::Instance()->SetSquad("sq-real", true);
  controller->InviteName("nobody");
  ASSERT_TRUE(RunUntil([&] { return controller->LastStatus() == "Player not found"; }, 15.0))
      << controller->LastStatus();
}

// The backend installer adds the controller before it creates the squad state: a squad created then is kept by the
// game API only, and the controller does not touch a missing state.
class SquadWithoutStateTest : public Backend::Testing::ScriptedFixture {};

TEST_F(SquadWithoutStateTest, CreateSquadWithoutAStateReportsAndChangesNothing) {
  server->Reply("POST", "/squads", 200, R"({"ok":true,"squad":{"id":"sq-9","leader_user_id":"user-1","members":[]}})");
  SignIn();
  auto* go = engine::GameObject::Create("LobbyBackendRuntime");
  auto squad = go->AddComponent<Backend::QamSquadClient>();
  auto controller = go->AddComponent<SquadLobbyController>();
  // Once signed in, the controller's Update asks for the current squad by itself, so that request
  // needs an answer too. The restore leaves without a status when there is no state, and so can't
  // disturb the one awaited below.
  server->Reply("GET", "/squads/current", 200, R"({"ok":true,"squad":null})");
  controller->ConfigureRuntime(squad.get(), nullptr);
  ASSERT_FALSE(SquadLobbyState::Instance());
  controller->CreateSquad();
  // The member reload finds no squad in the state and sends nothing, which is why no reply for it
  // is scripted; the status is set all the same.
  ASSERT_TRUE(RunUntil([&] { return controller->LastStatus() == "Squad created"; })) << controller->LastStatus();
  EXPECT_FALSE(SquadLobbyState::Instance());
}

}  // namespace
}  // namespace Zor::Lobby
