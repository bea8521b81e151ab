/*
 * Runs the bootstrap in a booted "Match" scene against a fake relay, with bots built from a
 * registered test template. GoOnline supplies the session and room that EnsureInstalled demands,
 * and Name plays the relay's decision. Steps and timed runs then move the wait and the batches
 * forward, and the results are read from the spawner's count, its spawn points and the log. The
 * cases cover being named in time, named late, never named, offline, and named before the
 * bootstrap was listening.
 */
#include "match/MatchPopulationBootstrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "bots/testing/BotFixtures.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::BattleRoyale {
namespace {

class MatchPopulationBootstrapTest : public engine::testing::EngineTest {
 protected:
  // The scene name must be "Match" or EnsureInstalled refuses, and the bot template must be
  // registered before anything spawns.
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::Boot("Match", {}, {});
    engine::Resources::RegisterTemplate(std::string(Bots::BotSpawner::kTemplatePath),
                                        [] { return Bots::testing::BuildBotObject(); });
  }
  void TearDown() override {
    // The template is removed here so that it does not carry over into the next test.
    engine::Resources::Unregister(Bots::BotSpawner::kTemplatePath);
    EngineTest::TearDown();
  }
  // EnsureInstalled needs both halves: the saved session for sign-in and the room state for the
  // match. The user id "user-1" is the one a decision must name for this client to spawn.
  static void GoOnline(int members) {
    Backend::SupabaseSession::Save("token", "refresh", "user-1");
    engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
        ->AddComponent<Backend::MatchRoomState>()
        ->SetMatch("m-1", "solo", "eu", 32, members);
  }
  static engine::GameObject* MakeLocalPlayer(engine::Vector3 at) {
    engine::GameObject* go = engine::GameObject::Create("Me");
    go->transform()->SetPosition(at);
    // Setting the flag directly is enough for the spawn ring, which picks its centre by
    // IsLocalPlayer.
    go->AddComponent<MatchParticipant>()->isLocalPlayer = true;
    return go;
  }
  Networking::testing::FakeNetworkTransport* MakeRelay() {
    auto* relay = engine::GameObject::Create("Relay")->AddComponent<Networking::testing::FakeNetworkTransport>().get();
    relay->connected = true;
    return relay;
  }
  // Raising the event calls the bootstrap's handler at once, provided that it has already
  // subscribed.
  static void Name(Networking::testing::FakeNetworkTransport* relay, const char* id) {
    Networking::NetworkBotAuthorityEvent authority;
    authority.playerId = id;
    relay->BotAuthorityReceived.Raise(authority);
  }
  static Bots::BotSpawner* Spawner() { return engine::FindObjectOfType<Bots::BotSpawner>(); }
};

TEST_F(MatchPopulationBootstrapTest, TheAuthorityFillsUpToTheTargetTwoAFrameOnARingRoundThePlayer) {
  GoOnline(3);
  // The player stands at a height of 0.2, below the ring's minimum of 1, so the height check
  // further down exercises the clamp.
  engine::GameObject* me = MakeLocalPlayer({100, 0.2f, -50});
  ASSERT_TRUE(MatchPopulationBootstrap::EnsureInstalled());
  ASSERT_TRUE(MatchPopulationBootstrap::EnsureInstalled());
  EXPECT_EQ(engine::FindObjectsOfType<MatchPopulationBootstrap>().size(), 1u);
  ASSERT_NE(engine::GameObject::Find(MatchPopulationBootstrap::kSpawnerObjectName), nullptr);
  auto* relay = MakeRelay();
  // These frames let the bootstrap find the relay and subscribe; a decision raised earlier would
  // go unheard, as the fake relay is not the websocket transport whose last decision is replayed.
  Step();
  Step();
  Name(relay, "user-1");
  // The handler spawns its first batch itself, without waiting for the next Update.
  EXPECT_EQ(Spawner()->SpawnedCount(), 2) << "the first two at once";
  Step();
  EXPECT_EQ(Spawner()->SpawnedCount(), 4);
  // The remaining 25 bots take 13 more frames at two a frame.
  RunFor(0.5);
  EXPECT_EQ(Spawner()->SpawnedCount(), 29) << "32 minus three members";
  EXPECT_TRUE(log().Contains("ZOR Bots: this client is bot authority; population ready for 3 human player(s), 29 "
                             "bot(s), target 32 total actors."));

  engine::GameObject* ring = engine::GameObject::Find(MatchPopulationBootstrap::kRingObjectName);
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(Spawner()->spawnPoints.size(), 32u);
  // Indices 0, 1 and 2 cover the three distances 34, 42 and 50, index 3 shows the cycle starting
  // over, and 8 is a quarter turn.
  for (int i : {0, 1, 2, 3, 8}) {
    const engine::Transform* point = Spawner()->spawnPoints[i].get();
    const float d = 34.0f + 8.0f * static_cast<float>(i % 3);
    const double theta = i / 32.0 * 2.0 * 3.14159265358979;
    EXPECT_NEAR(point->position().x, 100 + d * std::cos(theta), 0.01) << i;
    EXPECT_NEAR(point->position().z, -50 + d * std::sin(theta), 0.01) << i;
    EXPECT_FLOAT_EQ(point->position().y, 1.0f) << "at least 1 m up";
    const engine::Vector3 toPlayer = (me->transform()->position() - point->position());
    // The direction is flattened before the comparison; the point's slight downward tilt, 0.8 over
    // at least 34, stays well within the tolerance.
    EXPECT_GT(engine::Vector3::Dot(point->forward(), engine::Vector3{toPlayer.x, 0, toPlayer.z}.normalized()), 0.99f);
  }
  Name(relay, "user-1");
  RunFor(0.2);
  EXPECT_EQ(Spawner()->SpawnedCount(), 29) << "spawned once per match";
}

TEST_F(MatchPopulationBootstrapTest, ANonAuthoritySpawnsNothingUntilALateDecisionNamesIt) {
  GoOnline(0);
  MakeLocalPlayer({});
  ASSERT_TRUE(MatchPopulationBootstrap::EnsureInstalled());
  auto* relay = MakeRelay();
  Step();
  for (int i = 0; i < 5; ++i) Name(relay, "user-2");
  // Thirteen seconds go past the 12 second deadline, so the wait is over before the late decision
  // arrives.
  RunFor(13.0);
  EXPECT_EQ(Spawner()->SpawnedCount(), 0);
  EXPECT_FALSE(log().Contains("bot authority was not received")) << "an authority was named, just not this client";
  // A decision naming this client after the deadline still spawns; a member count of 0 counts one human.
  Name(relay, "user-1");
  RunFor(0.5);
  // The target of 32 less the one human assumed for an empty member count leaves 31.
  EXPECT_EQ(Spawner()->SpawnedCount(), 31);
}

TEST_F(MatchPopulationBootstrapTest, WithoutTransportOrDecisionTheWaitEndsWithItsWarning) {
  GoOnline(1);
  ASSERT_TRUE(MatchPopulationBootstrap::EnsureInstalled());
  // No relay is created, so the bootstrap is still looking for a transport when the 12 seconds run
  // out.
  RunFor(12.5);
  EXPECT_TRUE(log().Contains("ZOR Bots: online match has no network transport; bot spawning remains disabled to "
                             "avoid divergent simulations.",
                             engine::LogType::Warning));
  EXPECT_EQ(Spawner()->SpawnedCount(), 0);
}

TEST_F(MatchPopulationBootstrapTest, OfflineTheInstallerAddsNothingAndAnAuthoredBootstrapFillsAtOnce) {
  // Without GoOnline there is neither session nor match, so the installer refuses although the
  // scene name fits.
  EXPECT_FALSE(MatchPopulationBootstrap::EnsureInstalled());
  EXPECT_EQ(engine::FindObjectOfType<MatchPopulationBootstrap>(), nullptr);
  auto* spawner = engine::GameObject::Create("Spawner")->AddComponent<Bots::BotSpawner>().get();
  spawner->targetPopulation = 5;
  engine::GameObject::Create("Boot")->AddComponent<MatchPopulationBootstrap>();
  Step();
  // The target of 5 less the one fallback human gives 4, all within a single frame because the
  // offline path does not use batches.
  EXPECT_EQ(spawner->SpawnedCount(), 4);
}

TEST_F(MatchPopulationBootstrapTest, AnAuthorityHeardBeforeSubscribingIsTakenFromTheRelayTransport) {
  GoOnline(2);
  MakeLocalPlayer({});
  auto* websocket = engine::GameObject::Create("CloudflareMatchTransport")
                        ->AddComponent<Networking::CloudflareWebSocketTransport>()
                        .get();
  Networking::NetworkBotAuthorityEvent authority;
  authority.playerId = "user-1";
  // The message is dispatched before the bootstrap exists, so it can only learn of it from the
  // transport's stored last decision. The room's two members leave 30 bots.
  websocket->Dispatch(Networking::NetworkWireCodec::EncodeMessage("bot_authority", authority));
  ASSERT_TRUE(MatchPopulationBootstrap::EnsureInstalled());
  RunFor(0.5);
  EXPECT_EQ(Spawner()->SpawnedCount(), 30);
}

}  // namespace
}  // namespace Zor::BattleRoyale
