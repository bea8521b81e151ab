/*
 * Plays matches through the seeded fixture and checks what the end of one does to the local
 * player's screen, input and room. Apart from the experience table, each test boots a match of its
 * own, then kills bots or the local player, or feeds relay states to the manager, until it has the
 * outcome it wants. The panel is read as visible texts and buttons are tapped by name through the
 * driver. A step is run after a kill or a tap before the screen or the scene is read.
 */
#include "hud/MatchResultsController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/LobbyProfileSync.h"
#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamMatchRoomClient.h"
#include "backend/SquadLobbyState.h"
#include "backend/SupabaseSession.h"
#include "hud/KillFeedBus.h"
#include "hud/testing/SeededMatchTest.h"
#include "player/MobileInputBridge.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Hud {
namespace {

using Texts = std::vector<std::string>;

class MatchResultsMatchTest : public Testing::SeededMatchTest {
 protected:
  static MatchResultsController* Results() { return engine::FindObjectOfType<MatchResultsController>(); }
  static Texts Panel() { return Driver::VisibleTexts("ResultsPanel"); }
  // Takes the list of living bots once, before the first death, so the index stays good while they
  // die; asking for more than are left kills them all. These deaths add nothing to the local
  // player's kills.
  static void KillBots(std::size_t count) {
    std::vector<Participant*> bots = LivingBots();
    for (std::size_t i = 0; i < count && i < bots.size(); ++i)
      bots[i]->GetComponent<Player::PlayerVitals>()->ForceKill();
  }
};

TEST_F(MatchResultsMatchTest, TheExperienceFollowsPlacementAndKills) {
  struct Row {
    int placement, kills, xp;
  };
  // Placement 2 with 3 kills is 75 + 40 + 116 = 231. From 29th on the placement part sits at its
  // floor of 10 (124 - 116 would be 8), so 29th and 40th both give 50. Placement 0 counts as 1st
  // and negative kills as none: 240 + 120 = 360.
  for (const Row& r : {Row{1, 0, 360}, Row{1, 4, 460}, Row{2, 3, 231}, Row{10, 1, 149}, Row{29, 0, 50}, Row{40, 0, 50},
                       Row{0, -2, 360}}) {
    EXPECT_EQ(MatchResultsController::CalculateXp(r.placement, r.kills), r.xp) << r.placement << " " << r.kills;
  }
}

TEST_F(MatchResultsMatchTest, ALocalEliminationSwitchesOffTheControlsAndTheEndShowsTheResultsOnce) {
  BootMatch();
  EXPECT_EQ(engine::FindObjectsOfType<MatchResultsController>().size(), 1u);
  EXPECT_TRUE(Panel().empty()) << "hidden until the end";
  JumpAndLand();
  RunUntilActive();
  // Three of the nine bots go first, so the local player, next to die, is placed 7th of ten and
  // six bots play on.
  KillBots(3);
  // Set after the boot, because enabling the controller puts the count back to 0.
  KillFeedBus::SetLocalPlayerKills(2);

  Local()->GetComponent<Player::PlayerVitals>()->ForceKill();
  Step();
  EXPECT_EQ(engine::GameObject::Find("MobileCombatHUD"), nullptr);
  EXPECT_FALSE(Driver::Tap("Fire"));
  EXPECT_FALSE(Local()->GetComponent<Input::MobileGameplayAdapter>()->enabled());
  EXPECT_FALSE(Local()->GetComponentInChildren<Player::ThirdPersonMotor>()->enabled());
  EXPECT_TRUE(Panel().empty()) << "eliminated 7th, the match goes on";

  // The end: placement 7, two kills, 25 x 2 + 40 + 96 experience.
  KillBots(5);
  // Five more deaths leave one of the six bots, and that ends the match.
  ASSERT_TRUE(Manager()->MatchEnded());
  Step();
  const Texts shown = {"MATCH COMPLETE", "PLACE #7", "KILLS 2", "XP +186", "RETURN TO LOBBY"};
  EXPECT_EQ(Panel(), shown);
  EXPECT_TRUE(Results()->Shown());

  // Finished raised again (the relay naming another winner): the panel keeps what it showed.
  KillFeedBus::SetLocalPlayerKills(9);
  // A second drawing would read KILLS 9 and XP +361 (225 + 40 + 96), so unchanged texts prove the
  // results were written once.
  Manager()->ApplyAuthoritativeState(0, 10, "someone", true);
  Manager()->ApplyAuthoritativeState(0, 10, "someone-else", true);
  Step();
  EXPECT_EQ(Panel(), shown);
}

TEST_F(MatchResultsMatchTest, WinningOfflineIsAVictory) {
  BootMatch();
  RunUntilActive();
  KillBots(9);
  ASSERT_TRUE(Manager()->MatchEnded());
  Step();
  // The bots' deaths were not the player's kills, so the experience is 240 + 120 alone.
  EXPECT_EQ(Panel(), (Texts{"VICTORY", "PLACE #1", "KILLS 0", "XP +360", "RETURN TO LOBBY"}));
  EXPECT_FALSE(Local()->GetComponent<Input::MobileGameplayAdapter>()->enabled()) << "the winner's controls go too";
}

TEST_F(MatchResultsMatchTest, TheFinishedPlacementFollowsTheRelayOnline) {
  BootMatch();
  RunUntilActive();
  MatchResultsController* results = Results();
  EXPECT_EQ(results->FinishedPlacement(), 1) << "offline, not placed";
  // The last value is the local user's id; the relay's winner is compared with it.
  Backend::SupabaseSession::Save("token", "", "user-me");
  BattleRoyale::MatchManager* manager = Manager();
  struct Row {
    const char* name;
    int alive;
    const char* winner;
    int localPlacement;  // 0: not placed
    int expected;
  };
  // A placement set by one row stays on the participant, so the rows for an unplaced player have
  // to come first. Unplaced, the player ranks one behind those alive (5 gives 6), yet no better
  // than 2nd when no winner is named: 0 alive gives 2, not 1.
  const Row rows[] = {
      {"not placed, five alive", 5, "", 0, 6},
      {"not placed, nobody alive, no winner", 0, "", 0, 2},
      {"the relay names the local user, whatever the placement", 3, "user-me", 9, 1},
      {"placed 9th, another winner", 1, "user-other", 9, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.localPlacement > 0) Local()->SetPlacement(row.localPlacement);
    manager->ApplyAuthoritativeState(row.alive, 10, row.winner, !std::string(row.winner).empty());
    EXPECT_EQ(results->FinishedPlacement(), row.expected);
  }
  // The 9 is still on the participant from the last row and counts by itself once the relay is no
  // longer followed.
  manager->SetNetworkAuthoritative(false);
  EXPECT_EQ(results->FinishedPlacement(), 9) << "offline: the local placement";
}

TEST_F(MatchResultsMatchTest, ADisableAndEnableOfTheControllerResetsTheKills) {
  BootMatch();
  KillFeedBus::SetLocalPlayerKills(4);
  Results()->SetEnabled(false);
  // Disabling leaves the count alone; it is the enable that clears it.
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 4);
  Results()->SetEnabled(true);
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 0);
}

TEST_F(MatchResultsMatchTest, ReturnToLobbyLandsInTheLobbyWithTheRoomClearedAndTheBridgeReset) {
  struct Case {
    const char* button;
    bool eliminatedFirst;  // LOBBY of the spectator view, else RETURN TO LOBBY at the end
  };
  // The first match starts the application; the second is entered from the lobby, whose scene carries the overlays.
  BootMatch();
  for (const Case& c : {Case{"ReturnToLobby", false}, Case{"LOBBY", true}}) {
    SCOPED_TRACE(c.button);
    RunUntilActive();
    if (c.eliminatedFirst) {
      Local()->GetComponent<Player::PlayerVitals>()->ForceKill();
    } else {
      KillBots(9);
    }
    Step();
    ASSERT_NE(engine::GameObject::Find(c.button), nullptr);
    auto room = Backend::MatchRoomState::Instance();
    // The room state may not exist yet, so one is made to give the return something to clear.
    if (!room) room = engine::GameObject::Create("MatchRoomState")->AddComponent<Backend::MatchRoomState>();
    room->SetMatch("match-42", "solo", "me", 32, 2);
    ASSERT_TRUE(Backend::MatchRoomState::HasMatch());
    auto bridge = Input::MobileInputBridge::Instance();
    // Sprint is left held on purpose; the same bridge is asked again in the lobby.
    bridge->SetSprint(true);
    ASSERT_TRUE(Driver::Tap(c.button));
    Step();
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");
    EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
    EXPECT_NE(Backend::MatchRoomState::Instance(), nullptr) << "the persistent state stays";
    EXPECT_FALSE(bridge->SprintHeld());
    // The least lobby: its runtime object, the backend object with the store handed to the sync, the states.
    EXPECT_NE(engine::GameObject::Find("LobbyRuntime"), nullptr);
    engine::GameObject* backend = engine::GameObject::Find("LobbyBackendRuntime");
    ASSERT_NE(backend, nullptr);
    EXPECT_NE(backend->GetComponent<Backend::QamMatchRoomClient>(), nullptr);
    auto* sync = backend->GetComponent<Backend::LobbyProfileSync>();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->profileStore.get(), backend->GetComponent<Backend::SupabaseProfileStore>());
    EXPECT_TRUE(Lobby::LobbyState::Instance());
    EXPECT_TRUE(Lobby::SquadLobbyState::Instance());
    EXPECT_EQ(Results(), nullptr) << "the match's screen is gone";
    // The next case needs a running match to start from. After the last case this is one more
    // scene change for the counts below to survive.
    engine::SceneManager::LoadScene("Match");
    Step();
    Step();
  }
  // Two trips to the lobby and back must not leave a second copy of either state.
  EXPECT_EQ(engine::FindObjectsOfType<Lobby::LobbyState>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<Lobby::SquadLobbyState>().size(), 1u);
}

}  // namespace
}  // namespace Zor::Hud
