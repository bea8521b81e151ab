// The authored result panels in a fixture scene (a match manager, participants and the panels' widgets made by
// hand), against the real local match result; and the return to the lobby while a result save runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/MatchProgressReporter.h"
#include "backend/SupabaseSession.h"
#include "backend/testing/GatedProfileServer.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/ui/CanvasGroup.h"
#include "hud/KillFeedBus.h"
#include "hud/MatchResultScreen.h"
#include "hud/MatchResultsPanel.h"
#include "hud/testing/SeededMatchTest.h"
#include "lobby/LobbyGameplayProgress.h"
#include "match/LocalMatchResultController.h"

namespace Zor::Hud {
namespace {

using BattleRoyale::LocalMatchResultController;
using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;
using Lobby::LobbyGameplayProgress;

// A small scene without a booted match: a manager that does not start by itself and two
// participants, one of them local. Results therefore come from the events the tests raise by hand.
class ResultPanelsTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The feed's kill count is static and would otherwise carry over from an earlier test.
    KillFeedBus::ResetForMatch();
    engine::GameObject* managerObject = engine::GameObject::Create("MatchManager");
    auto made = managerObject->AddComponent<MatchManager>();
    made->autoStart = false;
    manager = made.get();
    me = Participant("Nova", true);
    bot = Participant("Bot 3", false);
  }
  static MatchParticipant* Participant(const std::string& name, bool local) {
    auto* p = engine::GameObject::Create(name)->AddComponent<MatchParticipant>().get();
    p->isLocalPlayer = local;
    p->displayName = name;
    return p;
  }
  static engine::Text* Label(const std::string& name, engine::Transform* parent = nullptr) {
    return engine::GameObject::Create(name, parent)->AddComponent<engine::Text>().get();
  }
  /// The winner screen, its manager and local player authored.
  MatchResultScreen* Screen() {
    engine::GameObject* go = engine::GameObject::Create("ResultScreen");
    // Kept inactive while the fields are filled, so that the screen wakes with its manager and
    // panel in place: Awake hides the panel and OnEnable subscribes to the manager.
    go->SetActive(false);
    auto* screen = go->AddComponent<MatchResultScreen>().get();
    screen->matchManager = manager;
    screen->localPlayer = me;
    screen->panel = engine::GameObject::Create("WinnerPanel", go->transform());
    screen->titleText = Label("Title", screen->panel->transform());
    screen->subtitleText = Label("Subtitle", screen->panel->transform());
    go->SetActive(true);
    return screen;
  }
  /// The local result and the authored panel listening to it.
  void MakeResults() {
    results = engine::GameObject::Create("Results")->AddComponent<LocalMatchResultController>().get();
    engine::GameObject* go = engine::GameObject::Create("ResultsPanel");
    group = go->AddComponent<engine::CanvasGroup>().get();
    panel = go->AddComponent<MatchResultsPanel>().get();
    // The panel is already active here, so its sources and labels arrive through Configure() and
    // not through preset fields.
    panel->Configure(results, group, Label("Placement", go->transform()), Label("Kills", go->transform()),
                     Label("Status", go->transform()));
  }
  // All three properties must agree: a group that is visible but not interactable, or the reverse,
  // does not count as shown.
  bool PanelShown() const { return group->alpha() == 1.0f && group->interactable() && group->blocksRaycasts(); }

  MatchManager* manager = nullptr;
  MatchParticipant* me = nullptr;
  MatchParticipant* bot = nullptr;
  LocalMatchResultController* results = nullptr;
  MatchResultsPanel* panel = nullptr;
  engine::CanvasGroup* group = nullptr;
};

TEST_F(ResultPanelsTest, TheWinnerScreenNamesTheWinner) {
  const std::string longId = "0123456789abcdef0123456789abcdef0123";  // 36 characters
  ASSERT_EQ(longId.size(), 36u);
  struct Case {
    const char* what;
    bool online;
    MatchParticipant* winner;
    std::string winnerId;
    const char* title;
    std::string subtitle;
  };
  // Offline cases use the winner participant, online ones the winner id; the other value is not
  // read. The 36-character id is shortened to its first 8, "01234567", and a blank id counts as no
  // winner.
  const Case cases[] = {
      {"offline win", false, me, "", "YOU WIN!", "You are the last player alive"},
      {"a bot wins", false, bot, "", "MATCH COMPLETE", "Winner: Bot 3"},
      {"no winner", false, nullptr, "", "MATCH COMPLETE", "No player remains alive"},
      {"online self", true, nullptr, "user-1", "YOU WIN!", "You are the last player alive"},
      {"online other", true, nullptr, longId, "MATCH COMPLETE", "Winner: 01234567"},
      {"online blank", true, nullptr, " ", "MATCH COMPLETE", "No player remains alive"},
  };
  // The "online self" case wins because its id equals this session's user id.
  Backend::SupabaseSession::Save("access", "refresh", "user-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must be set before the event is raised: the screen ignores MatchWon while the manager is
    // network-authoritative.
    manager->SetNetworkAuthoritative(c.online);
    MatchResultScreen* screen = Screen();
    EXPECT_FALSE(screen->panel->activeSelf()) << "hidden until a winner is announced";
    if (c.online) {
      manager->NetworkWinnerDeclared.Raise(c.winnerId);
    } else {
      manager->MatchWon.Raise(c.winner);
    }
    EXPECT_TRUE(screen->panel->activeSelf());
    EXPECT_EQ(screen->titleText->text(), c.title);
    EXPECT_EQ(screen->subtitleText->text(), c.subtitle);
    // Destroyed at once, so that the next case starts with one new, hidden screen as the listener.
    engine::DestroyImmediate(screen->gameObject());
  }
  Backend::SupabaseSession::Clear();

  // Online, the local simulation's win is not the match's.
  manager->SetNetworkAuthoritative(true);
  MatchResultScreen* screen = Screen();
  // The same event shows "YOU WIN!" offline, so the network flag alone keeps the panel hidden
  // here.
  manager->MatchWon.Raise(me);
  EXPECT_FALSE(screen->panel->activeSelf());
  EXPECT_EQ(MatchResultScreen::ShortName("  "), "");
  EXPECT_EQ(MatchResultScreen::ShortName("abc"), "abc");
}

TEST_F(ResultPanelsTest, TheResultIsPublishedOnceCountedInTheMissionsAndShown) {
  MakeResults();
  EXPECT_FALSE(PanelShown());
  // The mission counters may already hold values from earlier matches, so the checks below compare
  // against these starting points.
  const int matches = LobbyGameplayProgress::Matches();
  const int kills = LobbyGameplayProgress::Kills();
  const int topTen = LobbyGameplayProgress::TopTen();

  // Another's elimination and a relayed winner publish nothing.
  manager->ParticipantEliminated.Raise(bot, 9);
  manager->NetworkWinnerDeclared.Raise("user-1");
  EXPECT_FALSE(results->HasResult());
  EXPECT_FALSE(PanelShown());

  // Eliminated fifth with 2 kills of its own and 3 in the feed: the larger count; a later win changes nothing.
  results->RecordLocalKill();
  // Two own kills against the feed's three: the result takes the larger, 3, and does not add them
  // up to 5.
  results->RecordLocalKill();
  KillFeedBus::SetLocalPlayerKills(3);
  manager->ParticipantEliminated.Raise(me, 5);
  // The first outcome stands: a win raised after the elimination must not turn fifth place into a
  // victory or count the match again.
  manager->MatchWon.Raise(me);
  EXPECT_TRUE(results->HasResult());
  EXPECT_EQ(results->Placement(), 5);
  EXPECT_FALSE(results->Won());
  EXPECT_EQ(results->LocalKills(), 3);
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(panel->placementText->text(), "#5");
  EXPECT_EQ(panel->killsText->text(), "3  KILLS");
  EXPECT_EQ(panel->statusText->text(), "DEFEAT");
  EXPECT_EQ(LobbyGameplayProgress::Matches(), matches + 1) << "counted once";
  EXPECT_EQ(LobbyGameplayProgress::Kills(), kills + 3);
  // Fifth place lies within the top ten, so that counter goes up by one as well.
  EXPECT_EQ(LobbyGameplayProgress::TopTen(), topTen + 1);
}

// Checks how raw results become label text. A placement of 0 is read as 1, which makes it a
// victory and a top-ten finish even when it came from an elimination.
TEST_F(ResultPanelsTest, PlacementZeroReadsOneAndAWinIsAVictory) {
  struct Case {
    const char* what;
    bool win;
    int placement;
    int ownKills;
    int feedKills;
    const char* placementText;
    const char* killsText;
    const char* status;
    int topTen;
  };
  // The kills shown are the larger of the own and the feed count: 4 and 1 give 4, 0 and 2 give 2.
  // Place 11 is just outside the top ten, so that counter stays as it was.
  const Case cases[] = {
      {"eliminated at 0", false, 0, 0, 0, "#1", "0  KILLS", "VICTORY", 1},
      {"an offline win", true, 0, 4, 1, "#1", "4  KILLS", "VICTORY", 1},
      {"eliminated 11th", false, 11, 0, 2, "#11", "2  KILLS", "DEFEAT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in each row, since the static count would otherwise keep the previous row's value.
    KillFeedBus::SetLocalPlayerKills(c.feedKills);
    MakeResults();
    // Writes the own count straight into the field in place of repeated RecordLocalKill() calls.
    results->legacyRecordedKills = c.ownKills;
    const int topTen = LobbyGameplayProgress::TopTen();
    if (c.win) {
      manager->MatchWon.Raise(bot);  // another's win first: nothing
      EXPECT_FALSE(results->HasResult());
      manager->MatchWon.Raise(me);
    } else {
      manager->ParticipantEliminated.Raise(me, c.placement);
    }
    EXPECT_EQ(panel->placementText->text(), c.placementText);
    EXPECT_EQ(panel->killsText->text(), c.killsText);
    EXPECT_EQ(panel->statusText->text(), c.status);
    EXPECT_EQ(LobbyGameplayProgress::TopTen(), topTen + c.topTen);
    // Both go before the next row, or the old result controller would still hear the next event
    // and could count the match a second time.
    engine::DestroyImmediate(panel->gameObject());
    engine::DestroyImmediate(results->gameObject());
  }
}

// ---- Back to the lobby while the result is being saved ----

class ResultsPanelReturnTest : public Testing::SeededMatchTest {
 protected:
  // The gated server comes after the base set-up and holds a save unanswered until Release(),
  // which gives the test time to change scenes while the save is running.
  void SetUp() override {
    Testing::SeededMatchTest::SetUp();
    server = std::make_unique<Backend::Testing::GatedProfileServer>();
  }
  void TearDown() override {
    // Released first so that no save is left waiting, and destroyed last so that the server
    // outlives the scene that may still be talking to it.
    server->Release();
    Testing::SeededMatchTest::TearDown();
    server.reset();
  }
  static std::size_t Reporters() { return engine::FindObjectsOfType<Backend::MatchProgressReporter>().size(); }

  std::unique_ptr<Backend::Testing::GatedProfileServer> server;
};

// Follows one save across a scene change: the local player dies, the save starts and is held by
// the server, the panel loads the lobby, and the reporter must come along, finish there and then
// go away.
TEST_F(ResultsPanelReturnTest, ReturnToLobbyKeepsARunningSaveWhichFinishesInTheLobby) {
  BootMatch();
  RunUntilActive();
  // The authored panel of the match scene.
  engine::GameObject* go = engine::GameObject::Create("ResultsPanel");
  auto* results = go->AddComponent<LocalMatchResultController>().get();
  auto* panel = go->AddComponent<MatchResultsPanel>().get();
  // The label fields stay unset; this test needs the result and the return to the lobby, not the
  // texts.
  panel->results = results;

  Local()->GetComponent<Player::PlayerVitals>()->ForceKill();
  auto* reporter = engine::FindObjectOfType<Backend::MatchProgressReporter>();
  ASSERT_NE(reporter, nullptr);
  // The rest of the test means nothing unless a save is in flight at this point, hence the
  // assertion.
  ASSERT_TRUE(reporter->IsSaving());
  EXPECT_TRUE(results->HasResult());

  panel->lobbySceneName = " ";
  panel->ReturnToLobby();
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Match") << "a blank scene name does nothing";
  // The blank name must be turned down before the reporter is told to preserve its save, not just
  // before the scene load.
  EXPECT_FALSE(reporter->IsPreserving());

  panel->lobbySceneName = "Lobby";
  panel->ReturnToLobby();
  Step();
  ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");
  ASSERT_EQ(Reporters(), 1u) << "the save's reporter came along";
  // Looked up again rather than reached through the pointer taken in the match scene.
  EXPECT_TRUE(engine::FindObjectOfType<Backend::MatchProgressReporter>()->IsPreserving());
  server->Release();
  // With the server released the reporter removes itself once its save is done; five seconds is
  // the limit for that.
  ASSERT_TRUE(RunUntil([] { return Reporters() == 0; }, 5.0));
  EXPECT_TRUE(log().Contains("ZOR progress: match result saved to QAM server successfully."));
}

}  // namespace
}  // namespace Zor::Hud
