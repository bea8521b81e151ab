#pragma once
// Zor::BattleRoyale::QamReleaseVisualQualityGuard: the release audit of the match scene. Once per scene load it
// reports missing production models and rigged characters and an authored environment with too little geometry;
// from 14 s after the load it checks every second that each participant shows an approved production character and
// no placeholder. It only writes log lines ("QAM RELEASE QUALITY ..."). One persistent instance,
// "QAM_ReleaseVisualQualityGuard".
//
// A participant's verdicts follow only the names and shape of its hierarchy, its components and its renderers'
// enabled and active states, so each audit keeps what it worked out per participant and reuses it while none of
// those changed (the same lines are written each second all the same).
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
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
  /// What the checks of one participant find.
  struct Verdict {
    bool approved = false;
    bool placeholder = false;
  };
  /// The checks of one participant worked out from its hierarchy as it is now (no log line).
  static Verdict Judge(const MatchParticipant& participant);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  float nextAudit = 0.0f;
  float participantAuditReadyAt = 0.0f;
  bool staticAssetsChecked = false;

  ZOR_FIELDS(nextAudit, participantAuditReadyAt, staticAssetsChecked)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  /// The participant checks of one audit, through the kept verdicts.
  void AuditParticipants();

  // A verdict kept with what it was worked out from: the process-wide hierarchy, path and attach versions and the
  // state of every renderer below the participant (inactive ones included).
  struct RendererState {
    engine::Ref<engine::Renderer> renderer;
    bool enabled = false;
    bool active = false;
  };
  struct Kept {
    std::uint64_t hierarchy = 0;
    std::uint64_t paths = 0;
    std::uint64_t attach = 0;
    std::vector<RendererState> renderers;
    Verdict verdict;
    std::uint64_t audit = 0;  // the last audit that saw the participant
  };
  /// Whether `kept` still holds for `participant`.
  static bool StillHolds(const Kept& kept);
  /// Works the verdict out anew and records what it rests on.
  static void Renew(Kept& kept, const MatchParticipant& participant);

  std::unordered_map<std::int64_t, Kept> kept_;  // by the participant's instance id
  std::uint64_t audits_ = 0;
};

}  // namespace Zor::BattleRoyale
