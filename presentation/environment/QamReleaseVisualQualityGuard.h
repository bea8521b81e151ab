#pragma once
// Zor::BattleRoyale::QamReleaseVisualQualityGuard: the release audit of the match scene. Once per scene load it
// reports missing production models and rigged characters and an authored environment with too little geometry;
// from 14 s after the load it checks every second that each participant shows an approved production character and
// no placeholder. It only writes log lines ("QAM RELEASE QUALITY ..."). One persistent instance,
// "QAM_ReleaseVisualQualityGuard".
#include <array>
#include <string_view>

#include "engine/core/Engine.h"
#include "match/MatchParticipant.h"

namespace Zor::BattleRoyale {

class QamReleaseVisualQualityGuard : public engine::Behaviour {
  ZOR_COMPONENT(QamReleaseVisualQualityGuard)
 public:
  static constexpr std::array<std::string_view, 5> RequiredProductionAssets = {
      "Models/QAM/Production/qam_transport_plane", "Models/QAM/Production/qam_parachute", "QAM/Vehicles/T12Driveable",
      "Models/QAM/Production/qam_assault_rifle", "Models/QAM/Production/qam_smg"};

  /// Start-up hook: creates the instance unless one exists.
  static void Bootstrap();

  /// One error line for each missing production model and rigged character.
  static void CheckAssets();
  /// The authored environment's geometry (a warning when it does not exist yet).
  static void CheckEnvironment();
  /// The approved-visual and placeholder checks of one participant.
  static void CheckParticipant(const MatchParticipant& participant);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  float nextAudit = 0.0f;
  float participantAuditReadyAt = 0.0f;
  bool staticAssetsChecked = false;

  ZOR_FIELDS(nextAudit, participantAuditReadyAt, staticAssetsChecked)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
};

}  // namespace Zor::BattleRoyale
