/*
 * Boots the online bootstrap against faked environment variables and checks the session, the room
 * state, the player's pose and the log. No relay connection comes up in these tests, so the probe
 * runs as far as its connection time-out and no result line is expected.
 */
#include "diagnostics/QamStage16ProductionOnlineBootstrap.h"

#include <gtest/gtest.h>

#include "backend/MatchRoomState.h"
#include "backend/QamGameSession.h"
#include "backend/SupabaseSession.h"
#include "engine/os/Environment.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"

namespace Zor::DebugTools {
namespace {

using Probe = QamStage16ProductionOnlineBootstrap;

class QamStage16ProductionOnlineBootstrapTest : public engine::testing::EngineTest {
 protected:
  // Starts from a complete, enabled environment, from which each test changes only what it is
  // about. The two optional variables are hidden so that values on the machine running the tests
  // do not leak in.
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Lobby", [] {});
    engine::SceneManager::RegisterScene("Match", [] {
      engine::GameObject::Create("Player")->AddComponent<BattleRoyale::MatchParticipant>()->ConfigureAsLocalPlayer(
          "P");
    });
    engine::Environment::Override(Probe::kSwitchVariable, "1");
    engine::Environment::Override(Probe::kTokenVariable, "api-token");
    engine::Environment::Override(Probe::kUserVariable, "user-9");
    engine::Environment::Override(Probe::kRoomVariable, "room-4");
    engine::Environment::Hide(Probe::kTagVariable);
    engine::Environment::Hide(Probe::kScreenshotVariable);
  }
  // The hook goes in the list that runs before the scene, so its scene-loaded handler is in place
  // when the first scene arrives.
  void Boot(const char* scene) { engine::SceneManager::Boot(scene, {{"Probe", &Probe::Bootstrap}}, {}); }
};

TEST_F(QamStage16ProductionOnlineBootstrapTest, MissingEnvironmentLogsOneLineAndNothingElse) {
  for (std::string_view missing : {Probe::kTokenVariable, Probe::kUserVariable, Probe::kRoomVariable}) {
    SCOPED_TRACE(missing);
    TearDown();  // a fresh application per case
    SetUp();
    // Blank text counts as missing, not just an unset variable. The SetUp call above has restored
    // the variable blanked in the previous round, so exactly one is missing each time.
    engine::Environment::Override(missing, " \t");
    Boot("Lobby");
    RunFor(5);
    EXPECT_EQ(log().CountContaining("QAM_STAGE16_"), 1);
    EXPECT_TRUE(log().Contains("QAM_STAGE16_FAIL missing_environment", engine::LogType::Error));
    EXPECT_FALSE(Probe::Instance());
    EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
    EXPECT_FALSE(Backend::QamGameSession::IsAuthenticated());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");
  }
}

TEST_F(QamStage16ProductionOnlineBootstrapTest, TagTable) {
  struct Case {
    const char* tag;  // null: unset
    const char* username;
    const char* display;
    float z;
    float yaw;
  };
  // Spot and yaw follow from the whole tag: "b" and "B" stand at z = 44 turned by 180 degrees,
  // while "Bee" only starts with the letter and stays at z = 40 facing 0.
  for (const Case& c : {Case{nullptr, "stage16_a", "Stage16 A", 40, 0}, Case{"b", "stage16_b", "Stage16 b", 44, 180},
                        Case{"B", "stage16_b", "Stage16 B", 44, 180}, Case{"Bee", "stage16_bee", "Stage16 Bee", 40, 0}}) {
    SCOPED_TRACE(c.tag ? c.tag : "(unset)");
    TearDown();
    SetUp();
    if (c.tag) engine::Environment::Override(Probe::kTagVariable, c.tag);
    Boot("Match");
    Step();
    Step();
    EXPECT_EQ(Probe::Instance()->probeTag, c.tag ? c.tag : "A");
    EXPECT_EQ(Probe::Instance()->roomId, "room-4");
    EXPECT_EQ(Backend::QamGameSession::AccessToken(), "api-token");
    EXPECT_EQ(Backend::QamGameSession::UserId(), "user-9");
    EXPECT_EQ(Backend::QamGameSession::Username(), c.username);
    EXPECT_EQ(Backend::QamGameSession::DisplayName(), c.display);
    EXPECT_EQ(Backend::QamGameSession::CharacterId(), "soldier_01");
    EXPECT_EQ(Backend::SupabaseSession::UserId(), "user-9");
    EXPECT_EQ(Backend::MatchRoomState::MatchId(), "room-4");
    EXPECT_EQ(Backend::MatchRoomState::Mode(), "duo");
    EXPECT_EQ(Backend::MatchRoomState::Region(), "me");
    auto* player = engine::GameObject::Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->transform()->position().z, c.z, 1e-4f);
    EXPECT_NEAR(player->transform()->eulerAngles().y, c.yaw, 1e-3f);
  }
}

TEST_F(QamStage16ProductionOnlineBootstrapTest, EveryMatchLoadRunsItsOwnProbeWithOneFailLineAtItsTimeOut) {
  engine::Environment::Override(Probe::kTagVariable, "A");
  Boot("Match");
  // The connection wait is 45 s, so 44.5 s is still silent and 45.5 s has the failure. The second
  // load starts a wait of its own, and the last 60 s show that neither probe logs again.
  RunFor(44.5);
  EXPECT_EQ(log().CountContaining("QAM_STAGE16_FAIL"), 0);
  RunFor(1.0);
  EXPECT_EQ(log().CountContaining("QAM_STAGE16_FAIL relay_not_connected tag=A"), 1);
  engine::SceneManager::LoadScene("Match");
  RunFor(46);
  EXPECT_EQ(log().CountContaining("QAM_STAGE16_FAIL relay_not_connected tag=A"), 2);
  RunFor(60);
  EXPECT_EQ(log().CountContaining("QAM_STAGE16_"), 2);
  EXPECT_FALSE(log().Contains("QAM_STAGE16_RESULT"));
}

}  // namespace
}  // namespace Zor::DebugTools
