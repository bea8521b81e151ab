#include "networking/NetworkSessionManager.h"

#include <gtest/gtest.h>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "bots/testing/BotFixtures.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/testing/FakeNetworkTransport.h"

namespace Zor::Networking {
namespace {

using testing::FakeNetworkTransport;

class NetworkSessionManagerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Resources::RegisterTemplate("Test/RemotePlayer", [] {
      auto* root = engine::GameObject::Create("RemotePlayer");
      root->AddComponent<RemotePlayerProxy>();
      return root;
    });
    engine::Resources::RegisterTemplate(std::string(Bots::BotSpawner::kTemplatePath),
                                        [] { return Bots::testing::BuildBotObject(); });
    Bots::testing::MakeGround();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  static void GoOnline() {
    Backend::SupabaseSession::Save("token", "refresh", "user-1");
    auto* room = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName));
    room->AddComponent<Backend::MatchRoomState>()->SetMatch("m-1", "solo", "eu", 32, 2);
  }
  static engine::TemplateRef RemoteTemplate() { return engine::Resources::LoadTemplate("Test/RemotePlayer"); }
  static engine::Transform* LocalPlayer(const engine::Vector3& at = {10.0f, 0.5f, -4.0f}) {
    return Bots::testing::MakeLocalPlayer(at)->transform();
  }
  NetworkSessionManager* MakeSession() {
    return engine::GameObject::Create("NetworkSessionManager")->AddComponent<NetworkSessionManager>().get();
  }
};

TEST_F(NetworkSessionManagerTest, StartChecksStopAtTheFirstMissingPiece) {
  auto* session = MakeSession();
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("ZOR Network: no INetworkTransport found in Match scene.", engine::LogType::Error));

  auto* fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
  session->RetryStartOnlineSession();  // wiring finds the scene's transport
  EXPECT_EQ(session->Transport(), fake);
  EXPECT_TRUE(log().Contains("ZOR Network: no local MatchParticipant found in Match scene.", engine::LogType::Error));

  LocalPlayer();
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("ZOR Network: Supabase session is not signed in; online session will not start.",
                             engine::LogType::Warning));
  Backend::SupabaseSession::Save("token", "refresh", "user-1");
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("ZOR Network: no active MatchRoomState; online session will not start.",
                             engine::LogType::Warning));
  GoOnline();
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("the production remote player template is required", engine::LogType::Error));
  EXPECT_EQ(fake->connectCalls, 0);

  session->ConfigureRuntime(nullptr, nullptr, RemoteTemplate());
  EXPECT_TRUE(session->IsStarted());
  EXPECT_EQ(fake->connectCalls, 1);
  EXPECT_EQ(fake->lastMatchId, "m-1");
  EXPECT_EQ(fake->lastPlayerId, "user-1");
  // Started once: later attempts do nothing.
  session->RetryStartOnlineSession();
  Step();
  EXPECT_EQ(fake->connectCalls, 1);
}

TEST_F(NetworkSessionManagerTest, AnUnconfiguredRelayTransportMakesTheSessionWait) {
  GoOnline();
  auto* transport =
      engine::GameObject::Create("CloudflareMatchTransport")->AddComponent<CloudflareWebSocketTransport>().get();
  auto* session = MakeSession();
  session->ConfigureRuntime(transport, LocalPlayer(), RemoteTemplate());
  EXPECT_FALSE(session->IsStarted());
  EXPECT_TRUE(log().Contains("ZOR Network: waiting for Cloudflare relay runtime configuration."));
  ASSERT_TRUE(transport->ConfigureRelayBaseUrl("wss://127.0.0.1:1"));
  session->RetryStartOnlineSession();
  EXPECT_TRUE(session->IsStarted());
  EXPECT_TRUE(log().Contains("ZOR Network: connecting relay url=wss://127.0.0.1:1/ws?matchId=m-1"));
}

TEST_F(NetworkSessionManagerTest, FallbackSwitchesTheMatchOfflineOnceAndAddsAnOpponent) {
  GoOnline();
  auto* fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>().get();
  manager->SetNetworkAuthoritative(true);
  auto* session = MakeSession();
  session->ConfigureRuntime(fake, LocalPlayer({10.0f, 0.5f, -4.0f}), RemoteTemplate());
  ASSERT_TRUE(fake->connected);

  session->FallbackOffline("  ");
  EXPECT_TRUE(session->HasFallenBackOffline());
  EXPECT_FALSE(session->IsStarted());
  EXPECT_FALSE(fake->connected);
  EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
  EXPECT_FALSE(manager->NetworkAuthoritative());
  EXPECT_TRUE(log().Contains("ZOR Network: online session unavailable; continuing as an offline playable match.",
                             engine::LogType::Warning));
  auto* spawn = engine::GameObject::Find("RuntimeOfflineBotSpawn");
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->transform()->position(), engine::Vector3(28.0f, 1.0f, 18.0f));  // height at least 1 m
  auto* spawner = engine::GameObject::Find("RuntimeOfflineBotSpawner");
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->GetComponent<Bots::BotSpawner>()->SpawnedCount(), 1);

  // Never again: no second warning, no second bot, no new start.
  session->FallbackOffline("match relay connection timed out");
  session->RetryStartOnlineSession();
  EXPECT_EQ(log().CountContaining("continuing as an offline playable match"), 1);
  EXPECT_EQ(spawner->GetComponent<Bots::BotSpawner>()->SpawnedCount(), 1);
  EXPECT_EQ(fake->connectCalls, 1);
}

TEST_F(NetworkSessionManagerTest, FallbackWithABotInTheSceneSpawnsNone) {
  GoOnline();
  Bots::testing::MakeBot({50.0f, 0.0f, 50.0f});
  auto* session = MakeSession();
  session->ConfigureRuntime(engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get(),
                            LocalPlayer(), RemoteTemplate());
  session->FallbackOffline("relay runtime configuration is invalid");
  EXPECT_EQ(engine::GameObject::Find("RuntimeOfflineBotSpawner"), nullptr);
  EXPECT_TRUE(log().Contains("ZOR Network: relay runtime configuration is invalid; continuing as an offline playable "
                             "match."));
}

}  // namespace
}  // namespace Zor::Networking
