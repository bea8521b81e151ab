#include "diagnostics/QamStage5LocalTestBootstrap.h"

#include <gtest/gtest.h>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/os/Environment.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"

namespace Zor::DebugTools {
namespace {

using Probe = QamStage5LocalTestBootstrap;

// The order matters in each test: variables first, then Boot, because the hook reads them while
// the application starts.
class QamStage5LocalTestBootstrapTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Lobby", [] {});
    // The builder reads withPlayer_ at each load, so a test can change the flag and load the scene
    // again to get a local player.
    engine::SceneManager::RegisterScene("Match", [this] {
      if (withPlayer_)
        engine::GameObject::Create("Player")->AddComponent<BattleRoyale::MatchParticipant>()->ConfigureAsLocalPlayer(
            "P");
    });
    engine::Environment::Override(Probe::kSwitchVariable, "1");
    // Hidden so that values set on the developer's machine cannot replace the defaults the tests
    // expect.
    for (auto variable : {Probe::kPlayerVariable, Probe::kMatchVariable, Probe::kScreenshotVariable,
                          Probe::kTokenVariable})
      engine::Environment::Hide(variable);
  }
  void Boot(const char* scene) { engine::SceneManager::Boot(scene, {{"Probe", &Probe::Bootstrap}}, {}); }
  bool withPlayer_ = false;
};

TEST_F(QamStage5LocalTestBootstrapTest, DefaultsSignInTheHostedSessionAndKeepATestRoom) {
  Boot("Match");
  auto probe = Probe::Instance();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->playerId, "stage5-a");
  EXPECT_EQ(probe->matchId, "stage5-local-match");
  EXPECT_TRUE(Backend::SupabaseSession::IsSignedIn());
  EXPECT_EQ(Backend::SupabaseSession::UserId(), "stage5-a");
  EXPECT_EQ(Backend::SupabaseSession::AccessToken(), Probe::kDefaultToken);
  EXPECT_EQ(Probe::kDefaultToken.size(), 23u);
  EXPECT_EQ(Backend::MatchRoomState::MatchId(), "stage5-local-match");
  EXPECT_EQ(Backend::MatchRoomState::Mode(), "solo");
  EXPECT_EQ(Backend::MatchRoomState::Region(), "local-test");
  EXPECT_EQ(Backend::MatchRoomState::MaxPlayers(), 2);
  EXPECT_EQ(Backend::MatchRoomState::MemberCount(), 2);
  ASSERT_NE(engine::GameObject::Find(Probe::kStateObjectName), nullptr);
  // Both objects outlive scene loads, and a second hook call makes nothing new.
  Probe::Bootstrap();
  // Leaving the match scene would destroy ordinary objects; the same instance and match id
  // afterwards show that both objects persist.
  engine::SceneManager::LoadScene("Lobby");
  Step();
  EXPECT_EQ(Probe::Instance().get(), probe.get());
  EXPECT_EQ(Backend::MatchRoomState::MatchId(), "stage5-local-match");
}

TEST_F(QamStage5LocalTestBootstrapTest, TheTokenComesFromItsVariableAndIsNeverLogged) {
  engine::Environment::Override(Probe::kTokenVariable, "harness-token-xyz");
  engine::Environment::Override(Probe::kPlayerVariable, "  ");  // blank: the default
  engine::Environment::Override(Probe::kMatchVariable, "m-7");
  Boot("Match");
  EXPECT_EQ(Backend::SupabaseSession::AccessToken(), "harness-token-xyz");
  EXPECT_EQ(Probe::Instance()->playerId, "stage5-a");
  EXPECT_EQ(Backend::MatchRoomState::MatchId(), "m-7");
  // Two minutes outlast the 45 s wait for a local player, so the failure line has been written by
  // the time the log is searched for the token.
  RunFor(120);
  EXPECT_FALSE(log().Contains("harness-token-xyz"));
}

TEST_F(QamStage5LocalTestBootstrapTest, OffItDoesNothingAtAll) {
  // The switch needs exactly "1", so "true" counts as off.
  engine::Environment::Override(Probe::kSwitchVariable, "true");
  Boot("Lobby");
  RunFor(60);
  EXPECT_FALSE(Probe::Instance());
  EXPECT_FALSE(Backend::SupabaseSession::IsSignedIn());
  EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_"), 0);
}

TEST_F(QamStage5LocalTestBootstrapTest, FromTheLobbyItLoadsTheMatchAndEachTimeOutLogsOneFailLine) {
  // The capital B checks that the spot is chosen without regard to case, while the log keeps the
  // id as written.
  engine::Environment::Override(Probe::kPlayerVariable, "stage5-B");
  Boot("Lobby");
  // The bootstrap waits one frame before it asks for the match scene, so the change is checked
  // after two steps.
  Step();
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Match");
  // No local player: one line at 45 s of real time, nothing before.
  RunFor(44.5);
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_TEST_FAIL"), 0);
  // This takes the clock from 44.5 s to 45.5 s, across the 45 s deadline.
  RunFor(1.0);
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_TEST_FAIL local_player_missing player=stage5-B"), 1);
  // The run ended with its failure line, so another minute must add nothing.
  RunFor(60);
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_TEST_FAIL"), 1);

  // With a local player and no relay: placed on the second spot, then one relay line 35 s later.
  withPlayer_ = true;
  engine::SceneManager::LoadScene("Match");
  Step();
  Step();
  auto* player = engine::GameObject::Find("Player");
  ASSERT_NE(player, nullptr);
  // The scene has no environment root, so the height is the fallback 1.12 rather than a measured
  // ground.
  EXPECT_NEAR(player->transform()->position().z, 44.0f, 1e-4f);
  EXPECT_NEAR(player->transform()->position().y, 1.12f, 1e-4f);
  // The player is found on the first pass, so the 35 s connection wait starts almost at once; 34.5
  // s is still inside it.
  RunFor(34.5);
  EXPECT_EQ(log().CountContaining("relay_not_connected"), 0);
  RunFor(1.0);
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_TEST_FAIL relay_not_connected player=stage5-B"), 1);
  EXPECT_TRUE(log().Contains("QAM_STAGE5_TEST_FAIL relay_not_connected", engine::LogType::Error));
  RunFor(60);
  // Two failures in total, one for each load of the match scene.
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_TEST_FAIL"), 2);
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_CONNECTED"), 0);
}

}  // namespace
}  // namespace Zor::DebugTools
