/*
 * Runs the bridge and its installer in a booted "Match" scene, with a fake transport whose event
 * the tests raise by hand. The bridge takes a manager at creation but subscribes only in Update,
 * so a test creates the relay and the bridge, steps once and only then raises states. Results are
 * read from a real MatchManager and MatchParticipant, which shows the effect of a state and not
 * merely its delivery.
 */
#include "networking/NetworkMatchStateBridge.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkMatchStateInstaller.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/OnlineMatch.h"

namespace Zor::Networking {
namespace {

using BattleRoyale::MatchManager;

class NetworkMatchStateBridgeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The scene needs its name, which the installer checks, but no content: each test creates the
    // objects it wants.
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::Boot("Match", {}, {});
  }
  static void GoOnline() { testing::GoOnline(); }
  static MatchManager* MakeManager() {
    auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
    // With autoStart off, a manager that no state reaches is expected to stay in Waiting, which a
    // later test relies on.
    manager->autoStart = false;
    return manager;
  }
  // The defaults describe a match still running: no winner, not finished.
  static NetworkMatchState State(int alive, int total, const char* winner = "", bool finished = false) {
    NetworkMatchState state;
    state.aliveCount = alive;
    state.totalCount = total;
    state.winnerId = winner;
    state.finished = finished;
    return state;
  }
  static NetworkMatchStateBridge* MakeBridge() {
    return engine::GameObject::Create(NetworkMatchStateBridge::kObjectName)
        ->AddComponent<NetworkMatchStateBridge>()
        .get();
  }
};

TEST_F(NetworkMatchStateBridgeTest, TheRelaysStateDecidesTheCountsThePhaseAndTheWinner) {
  auto* manager = MakeManager();
  auto* relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
  auto* bridge = MakeBridge();
  // Checked before any step, so the switch must come from Awake and not from Update.
  EXPECT_TRUE(manager->NetworkAuthoritative()) << "switched at creation";
  Step();
  ASSERT_TRUE(bridge->IsSubscribed());
  // The preset differs from an empty winner as well as from "user-1", so the last check proves
  // that the event was raised with the right id.
  std::string declared = "none";
  manager->NetworkWinnerDeclared.Add([&](std::string winner) { declared = winner; });
  relay->MatchStateReceived.Raise(State(3, 3));
  EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
  EXPECT_EQ(manager->AliveCount(), 3);
  relay->MatchStateReceived.Raise(State(1, 3, "user-1", true));
  EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Finished);
  EXPECT_EQ(manager->AuthoritativeWinnerId(), "user-1");
  EXPECT_EQ(declared, "user-1");

  engine::Destroy(bridge->gameObject());
  // The step lets the destruction take place, and OnDestroy with it, before the listeners are
  // checked.
  Step();
  EXPECT_TRUE(relay->MatchStateReceived.empty()) << "unsubscribed when destroyed";
}

TEST_F(NetworkMatchStateBridgeTest, TheLocalPlayerTheRelayNamesWinnerPlacesFirst) {
  GoOnline();  // signed in as user-1
  auto* manager = MakeManager();
  auto* relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
  auto local = engine::GameObject::Create("Player")->AddComponent<BattleRoyale::MatchParticipant>();
  local->isLocalPlayer = true;
  MakeBridge();
  Step();
  // -1 stands for "event not raised", since 0 already means "not placed".
  int placedAtFinish = -1;
  // Reads the placement while the event is being raised. If the bridge forwarded the state before
  // placing the player, this would record 0 for user-1's win, although the placement afterwards
  // would still be 1.
  manager->NetworkWinnerDeclared.Add([&](std::string) { placedAtFinish = local->Placement(); });
  relay->MatchStateReceived.Raise(State(2, 3));
  relay->MatchStateReceived.Raise(State(1, 3, "user-2", true));
  EXPECT_EQ(local->Placement(), 0) << "another winner places nobody here";
  relay->MatchStateReceived.Raise(State(1, 3, "user-1", true));
  EXPECT_EQ(local->Placement(), 1);
  EXPECT_EQ(placedAtFinish, 1) << "placed before the finish is raised";
}

TEST_F(NetworkMatchStateBridgeTest, AStateBeforeTheManagerIsFoundIsLostAndAManagerAfterSubscribingIsNeverTaken) {
  auto* bridge = MakeBridge();
  // Several frames without a transport: Update must keep trying and not give up after the first.
  RunFor(0.2);
  EXPECT_FALSE(bridge->IsSubscribed()) << "no transport yet";
  auto* first = MakeManager();
  // With a manager but still no transport, this frame takes the manager and leaves the bridge
  // unsubscribed.
  Step();
  EXPECT_TRUE(first->NetworkAuthoritative()) << "found while waiting for the transport";
  auto* relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
  Step();
  ASSERT_TRUE(bridge->IsSubscribed());

  // Without any manager at subscription, states are dropped for good.
  engine::DestroyImmediate(first->gameObject());
  // The first manager is already gone, so neither Awake nor the Update in the next step finds one,
  // yet the bridge subscribes.
  auto* lonely = engine::GameObject::Create("Lonely")->AddComponent<NetworkMatchStateBridge>().get();
  Step();
  ASSERT_TRUE(lonely->IsSubscribed());
  relay->MatchStateReceived.Raise(State(2, 3));
  auto* late = MakeManager();
  Step();
  // Both bridges are listening, but neither passes this on to the late manager: one held the
  // destroyed manager, the other never had any.
  relay->MatchStateReceived.Raise(State(1, 3, "user-1", true));
  EXPECT_EQ(late->Phase(), MatchManager::MatchPhase::Waiting);
  EXPECT_FALSE(late->NetworkAuthoritative());
}

TEST_F(NetworkMatchStateBridgeTest, TheInstallerActsOnlyInAnOnlineMatchSceneWithAManager) {
  EXPECT_FALSE(NetworkMatchStateInstaller::EnsureInstalled()) << "offline";
  GoOnline();
  // Now online and in the right scene, so the manager is the only condition left unmet.
  EXPECT_FALSE(NetworkMatchStateInstaller::EnsureInstalled()) << "no manager";
  auto* manager = MakeManager();
  EXPECT_TRUE(NetworkMatchStateInstaller::EnsureInstalled());
  EXPECT_TRUE(manager->NetworkAuthoritative());
  EXPECT_TRUE(NetworkMatchStateInstaller::EnsureInstalled()) << "true again with the bridge in place";
  // The second call found the existing bridge and added no other.
  EXPECT_EQ(engine::FindObjectsOfType<NetworkMatchStateBridge>().size(), 1u);
  EXPECT_NE(engine::GameObject::Find("NetworkMatchStateBridge"), nullptr);

  engine::SceneManager::RegisterScene("Lobby", [] {});
  engine::SceneManager::LoadScene("Lobby");
  Step();
  // With a manager present, the refusal below cannot be put down to a missing one; the scene's
  // name decides.
  MakeManager();
  EXPECT_FALSE(NetworkMatchStateInstaller::EnsureInstalled());
  // The bridge went away with the match scene, and the refused call created no new one.
  EXPECT_EQ(engine::FindObjectOfType<NetworkMatchStateBridge>(), nullptr);
}

}  // namespace
}  // namespace Zor::Networking
