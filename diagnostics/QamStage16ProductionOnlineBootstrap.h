#pragma once
// QamStage16ProductionOnlineBootstrap: the online relay test probe. With "QAM_STAGE16_PRODUCTION_TEST" exactly "1"
// it stores the game session of "QAM_STAGE16_TOKEN" and "QAM_STAGE16_USER_ID" (replacing the device's own, on
// purpose: give each test process its own data folder), keeps a persistent duo room for "QAM_STAGE16_ROOM_ID",
// forces the "Match" scene and, at every load of it, runs the relay probe ("QAM_STAGE16_*" lines, ending with
// "QAM_STAGE16_RESULT PASS tag=..."). A missing token, user id or room id logs one error and nothing else.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::DebugTools {

class QamStage16ProductionOnlineBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(QamStage16ProductionOnlineBootstrap)
 public:
  static constexpr std::string_view kSwitchVariable = "QAM_STAGE16_PRODUCTION_TEST";
  static constexpr std::string_view kTokenVariable = "QAM_STAGE16_TOKEN";
  static constexpr std::string_view kUserVariable = "QAM_STAGE16_USER_ID";
  static constexpr std::string_view kRoomVariable = "QAM_STAGE16_ROOM_ID";
  static constexpr std::string_view kTagVariable = "QAM_STAGE16_TAG";
  static constexpr std::string_view kScreenshotVariable = "QAM_STAGE16_SCREENSHOT";
  static constexpr std::string_view kStateObjectName = "QAM_Stage16MatchState";
  static constexpr std::string_view kObjectName = "QAM_Stage16ProductionOnlineBootstrap";

  /// "QAM_STAGE16_PRODUCTION_TEST" equals "1".
  static bool Enabled();
  /// Start-up hook before the first scene: the game session, the room state and the persistent bootstrap (when
  /// enabled, none exists and the environment is complete).
  static void Bootstrap();
  /// The live bootstrap, or empty.
  static engine::Ref<QamStage16ProductionOnlineBootstrap> Instance();
  /// The shared ground search (see RelayTestProbe).
  static bool TryEnvironmentGround(const engine::Transform* environment, float x, float z, float& y);

  void Start() override;
  void OnDestroy() override;

  std::string roomId;
  std::string probeTag;

 private:
  engine::Routine EnsureMatchScene();
  engine::Routine RunProbe();
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  bool subscribed_ = false;
};

}  // namespace Zor::DebugTools
