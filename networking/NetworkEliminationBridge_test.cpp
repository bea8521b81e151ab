/*
 * Covers the installer and the bridge together, from an offline scene to the kill feed. The
 * fixture boots an empty scene named "Match", because the installer refuses any other, and each
 * test goes online itself. Eliminations are raised on a fake relay and read back through the
 * feed's kill event and its local kill count. That feed is static state, so it is reset before and
 * after each test.
 */
#include "networking/NetworkEliminationBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "hud/KillFeedBus.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkEliminationInstaller.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/OnlineMatch.h"

namespace Zor::Networking {
namespace {

using Hud::KillFeedBus;

class NetworkEliminationBridgeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::Boot("Match", {}, {});
    KillFeedBus::ResetForMatch();
  }
  void TearDown() override {
    KillFeedBus::ResetForMatch();
    EngineTest::TearDown();
  }
  static void GoOnline() { testing::GoOnline("user-local-1"); }
  static NetworkEliminationEvent Elimination(const char* killer, const char* victim) {
    NetworkEliminationEvent e;
    e.killerId = killer;
    e.victimId = victim;
    return e;
  }
};

TEST_F(NetworkEliminationBridgeTest, TheInstallerNeedsAnOnlineMatchAndMakesOneBridge) {
  // The scene already fits here, so the missing sign-in and match are what make it return false.
  EXPECT_FALSE(NetworkEliminationInstaller::EnsureInstalled());
  EXPECT_EQ(engine::FindObjectOfType<NetworkEliminationBridge>(), nullptr);
  GoOnline();
  EXPECT_TRUE(NetworkEliminationInstaller::EnsureInstalled());
  // The second call has to find the first bridge and still report success, and the count below
  // shows that no other was made.
  EXPECT_TRUE(NetworkEliminationInstaller::EnsureInstalled());
  EXPECT_EQ(engine::FindObjectsOfType<NetworkEliminationBridge>().size(), 1u);
  EXPECT_NE(engine::GameObject::Find(NetworkEliminationBridge::kObjectName), nullptr);
}

TEST_F(NetworkEliminationBridgeTest, RelayedEliminationsReachTheFeedUnchangedAndCountTheLocalKillsOnce) {
  GoOnline();
  ASSERT_TRUE(NetworkEliminationInstaller::EnsureInstalled());
  auto* bridge = engine::FindObjectOfType<NetworkEliminationBridge>();
  Step();
  EXPECT_FALSE(bridge->IsSubscribed()) << "no transport yet";
  // The relay appears only after the bridge has run a frame without one, which shows that the
  // search is repeated.
  auto* relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
  Step();
  ASSERT_TRUE(bridge->IsSubscribed());
  std::vector<std::pair<std::string, std::string>> shown;
  KillFeedBus::NetworkKillReported().Add([&](std::string k, std::string v) { shown.emplace_back(k, v); });

  relay->EliminationReceived.Raise(Elimination("user-local-1", "user-far-0002"));
  relay->EliminationReceived.Raise(Elimination("bot:007", "user-far-0002"));
  relay->EliminationReceived.Raise(Elimination("", "user-local-1"));
  // Three eliminations arrive, but only the first has the signed-in user as its killer; being the
  // victim adds nothing.
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 1);
  ASSERT_EQ(shown.size(), 3u);
  // The feed shortens long ids to eight characters, so "user-local-1" shows as "user-loc", while
  // the seven of "bot:007" stay whole. An empty killer is shown as "Player".
  EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"user-loc", "user-far"}));
  EXPECT_EQ(shown[1].first, "bot:007");
  EXPECT_EQ(shown[2].first, "Player");

  // The bot authority's own kill of one of its bots: the local report counts it, and the relay's elimination of that
  // bot names no killer (the relay routed no damage for it), so it is not counted again.
  auto* me = engine::GameObject::Create("Me")->AddComponent<BattleRoyale::MatchParticipant>().get();
  me->isLocalPlayer = true;
  auto* bot = engine::GameObject::Create("Bot")->AddComponent<BattleRoyale::MatchParticipant>().get();
  bot->isBot = true;
  KillFeedBus::Report(me, bot);
  relay->EliminationReceived.Raise(Elimination("", "bot:003"));
  // One kill came through the relay and one through the local report.
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 2);

  // The relay outlives the bridge here, so its listener list shows whether the bridge removed its
  // callback.
  engine::Destroy(bridge->gameObject());
  Step();
  EXPECT_TRUE(relay->EliminationReceived.empty()) << "unsubscribed when destroyed";
}

}  // namespace
}  // namespace Zor::Networking
