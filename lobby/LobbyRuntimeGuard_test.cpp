/*
 * Boots the engine into the lobby through the start-up hooks, then moves between match and lobby
 * to pin down what is rebuilt with the scene and what survives it. One test carries its state
 * through all phases, so each phase depends on the one before. The room listener and the held fire
 * button are set up in the first match and checked after the return. The last phase calls both
 * installers outside the lobby and expects no effect.
 */
#include "lobby/LobbyRuntimeGuard.h"

#include <gtest/gtest.h>

#include "app/lib/StartupHooks.h"
#include "backend/LobbyProfileSync.h"
#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSessionBootstrap.h"
#include "backend/QamMatchRoomClient.h"
#include "backend/SquadLobbyState.h"
#include "backend/SupabaseProfileStore.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "lobby/LobbyBackendRuntimeInstaller.h"
#include "player/MobileInputBridge.h"

namespace Zor::Lobby {
namespace {

class LobbyRuntimeGuardTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    // Resources are reached through static calls, so they are emptied here before the next test
    // can see them.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    // One step lets a frame run in the new scene before anything is checked.
    Step();
  }
};

TEST_F(LobbyRuntimeGuardTest, EveryLobbyLoadRebuildsTheRuntimeAroundTheStatesThatOutliveMatches) {
  Content::RegisterAll();
  engine::SceneManager::Boot("Lobby", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
  ASSERT_NE(engine::GameObject::Find("LobbyRuntime"), nullptr);
  engine::GameObject* backend = engine::GameObject::Find(LobbyBackendRuntimeInstaller::kObjectName);
  ASSERT_NE(backend, nullptr);
  EXPECT_NE(backend->GetComponent<Backend::QamMatchRoomClient>(), nullptr);
  auto* sync = backend->GetComponent<Backend::LobbyProfileSync>();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->profileStore.get(), backend->GetComponent<Backend::SupabaseProfileStore>());
  ASSERT_TRUE(LobbyState::Instance());
  ASSERT_TRUE(SquadLobbyState::Instance());
  ASSERT_TRUE(Backend::MatchRoomState::Instance());
  // A marker value: finding it after the match shows that this very state survived.
  LobbyState::Instance()->SetDisplayName("Kept");

  // A match, then the lobby again: a fresh runtime and backend object, the same states, the room cleared.
  Load("Match");
  EXPECT_EQ(engine::GameObject::Find(LobbyBackendRuntimeInstaller::kObjectName), nullptr);
  Backend::MatchRoomState::Instance()->SetMatch("m-1", "solo", "me", 32, 3);
  int roomChanges = 0;
  // Added after SetMatch, so the counter sees the clearing alone.
  Backend::MatchRoomState::Instance()->Changed.Add([&] { ++roomChanges; });
  auto bridge = Input::MobileInputBridge::Instance();
  ASSERT_TRUE(bridge);
  // Fire stays held across the load, as with a finger still down when the match ends.
  bridge->SetFire(true);
  Load("Lobby");
  EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
  EXPECT_EQ(roomChanges, 1);
  EXPECT_FALSE(bridge->FireHeld());
  EXPECT_EQ(LobbyState::Instance()->DisplayName(), "Kept");
  engine::GameObject* rebuilt = engine::GameObject::Find(LobbyBackendRuntimeInstaller::kObjectName);
  EXPECT_NE(rebuilt->GetComponent<Backend::LobbyProfileSync>(), nullptr);
  auto* bootstrap = rebuilt->GetComponent<Backend::QamGameSessionBootstrap>();
  ASSERT_NE(bootstrap, nullptr);
  EXPECT_TRUE(bootstrap->HasAttempted()) << "the new backend object signs in again";

  // A room state without a match is left alone; nothing is made twice.
  Load("Match");
  Load("Lobby");
  EXPECT_EQ(roomChanges, 1) << "no change event without a match";
  // Exact counts after three lobby loads would expose a second copy, which Instance() alone would
  // hide.
  EXPECT_EQ(engine::FindObjectsOfType<LobbyState>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<SquadLobbyState>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<Backend::MatchRoomState>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<Backend::LobbyProfileSync>().size(), 1u);
  Load("Match");
  EXPECT_FALSE(LobbyBackendRuntimeInstaller::EnsureInstalled()) << "only in the lobby";
  LobbyRuntimeGuard::EnsureInstalled();
  EXPECT_EQ(engine::GameObject::Find("LobbyRuntime"), nullptr);
}

}  // namespace
}  // namespace Zor::Lobby
