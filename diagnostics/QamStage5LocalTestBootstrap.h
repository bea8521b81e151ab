#pragma once
// QamStage5LocalTestBootstrap: the local relay test probe. With "QAM_STAGE5_LOCAL_TEST" exactly "1" it signs the
// hosted-auth session in with the local test token ("QAM_STAGE5_TOKEN", default "stage5-local-test-token"; never
// logged) and the player id, keeps a persistent match room for the match id, forces the "Match" scene and, at every
// load of it, runs the relay probe against the local test relay ("QAM_STAGE5_*" lines). This replaces the stored
// hosted-auth session on purpose: give each test process its own data folder. Off, it does nothing at all.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::DebugTools {

class QamStage5LocalTestBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(QamStage5LocalTestBootstrap)
 public:
  static constexpr std::string_view kSwitchVariable = "QAM_STAGE5_LOCAL_TEST";
  static constexpr std::string_view kPlayerVariable = "QAM_STAGE5_PLAYER_ID";
  static constexpr std::string_view kMatchVariable = "QAM_STAGE5_MATCH_ID";
  static constexpr std::string_view kScreenshotVariable = "QAM_STAGE5_SCREENSHOT";
  static constexpr std::string_view kTokenVariable = "QAM_STAGE5_TOKEN";
  static constexpr std::string_view kDefaultToken = "stage5-local-test-token";
  static constexpr std::string_view kDefaultPlayerId = "stage5-a";
  static constexpr std::string_view kDefaultMatchId = "stage5-local-match";
  static constexpr std::string_view kStateObjectName = "QAM_Stage5TestMatchState";
  static constexpr std::string_view kObjectName = "QAM_Stage5LocalTestBootstrap";

  /// "QAM_STAGE5_LOCAL_TEST" equals "1".
  static bool Enabled();
  /// Start-up hook before the first scene: the session, the room state and the persistent bootstrap (when enabled
  /// and none exists).
  static void Bootstrap();
  /// The live bootstrap, or empty.
  static engine::Ref<QamStage5LocalTestBootstrap> Instance();
  /// The shared ground search (see RelayTestProbe).
  static bool TryEnvironmentGround(const engine::Transform* environment, float x, float z, float& y);

  void Start() override;
  void OnDestroy() override;

  std::string playerId;
  std::string matchId;

 private:
  engine::Routine EnsureMatchScene();
  engine::Routine RunProbe();
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  bool subscribed_ = false;
};

}  // namespace Zor::DebugTools
