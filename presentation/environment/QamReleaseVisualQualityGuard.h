#pragma once
// Zor::BattleRoyale::QamReleaseVisualQualityGuard: the release audit of the match scene. Once per scene load it
// reports missing production models and rigged characters and an authored environment with too little geometry;
// from 14 s after the load it checks every second that each participant shows an approved production character and
// no placeholder. It only writes log lines ("QAM RELEASE QUALITY ..."). One persistent instance,
// "QAM_ReleaseVisualQualityGuard".
//
// A participant's verdicts follow only the names and shape of its hierarchy, its components and its renderers'
// enabled and active states, so each audit keeps what it worked out per participant and reuses it while none of
// those changed (the same lines are written each second all the same). A verdict that its shown renderers approve
// rests on the renderers alone: the engine's component state and rename versions tell when it must be worked out
// anew, and the objects the engine names for each state change tell whose verdicts it touched; one approved by a rigged
// model below holds while the model and its "Hips" bone found then keep their names and their way up to the
// participant.
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ObjectListing.h"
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

  // A verdict kept with the process-wide versions it was worked out at (for a verdict not approved by a shown
  // renderer the hierarchy, paths and attached components) and the objects whose state changes touch it.
  struct Kept {
    std::uint64_t hierarchy = 0;
    std::uint64_t paths = 0;
    std::uint64_t attach = 0;
    bool shownApproved = false;  // a shown renderer's name approves it
    // The rigged model that approved it: the way from its "Hips" bone up to (not including) the participant, and
    // where the model sits on it.
    std::vector<engine::Ref<engine::Transform>> rig;
    std::size_t rigModel = 0;
    Verdict verdict;
    std::vector<std::int64_t> watched;  // the objects on the way from its renderers up to its root
    bool touched = false;               // a state change since the last audit touched it
    std::uint64_t audit = 0;            // the last audit that saw the participant
  };
  /// The renderer half of Judge: `approved` when a shown renderer's name approves the participant.
  static Verdict JudgeShown(const MatchParticipant& participant);
  /// Whether `kept` still holds for `participant` (no state change touched it).
  static bool StillHolds(const Kept& kept, const MatchParticipant& participant);
  /// Works the verdict out anew and records what it rests on.
  void Renew(Kept& kept, std::int64_t id, const MatchParticipant& participant);
  /// Marks the kept verdicts that the renderer state changes since the last audit touched.
  void MarkTouched();
  /// Drops `kept`'s objects from watched_.
  void Unwatch(const Kept& kept, std::int64_t id);

  std::unordered_map<std::int64_t, Kept> kept_;  // by the participant's instance id
  std::unordered_multimap<std::int64_t, std::int64_t> watched_;  // object id -> participant ids watching it
  std::unordered_map<std::int64_t, std::int64_t> byObject_;  // participant object id -> participant id (this audit)
  std::vector<MatchParticipant*> participants_;
  std::vector<engine::ComponentStateChange> changes_;
  std::uint64_t stateSeen_ = 0;    // ComponentStateVersion at the last audit
  std::uint64_t renamesSeen_ = 0;  // ObjectRenameOrMoveVersion at the last audit
  std::int64_t newestWatched_ = 0;  // the newest object ever watched
  std::uint64_t audits_ = 0;
};

}  // namespace Zor::BattleRoyale
