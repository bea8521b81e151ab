#pragma once
// RuntimeSpectatorController: the spectator view of a local player eliminated before the match has ended. It switches
// off the player's controls and lets the main camera follow one living target from behind and above (teammates
// first, then the other participants of this device, then remote players without a participant, each group in
// creation order), with PREV and NEXT to change the target and LOBBY to leave. It ends at the Finished phase, where
// the results screen takes over. Lives on its own object "QAM_RuntimeSpectator" with the root canvas
// "QAM_SpectatorCanvas" (sort order 480, with buttons), hidden while not spectating. Names are shown literally (no
// markup). Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {

class RuntimeSpectatorController : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeSpectatorController)
 public:
  struct TargetEntry {
    engine::Ref<engine::Transform> Transform;
    std::string Name;
    std::function<bool()> IsAlive;
    int Priority = 1;  ///< 0 a teammate, 1 another participant of this device, 2 a remote player without one
  };

  static constexpr std::string_view kObjectName = "QAM_RuntimeSpectator";
  static constexpr std::string_view kCanvasName = "QAM_SpectatorCanvas";
  static constexpr int kSortingOrder = 480;
  static constexpr float kResolveInterval = 0.5f;
  /// Camera smoothing rate (per second) and the follow offset in the target's frame (right, up, back).
  static constexpr float kFollowRate = 8.0f;
  static constexpr engine::Vector3 kFollowOffset{0.45f, 2.15f, -4.25f};
  static constexpr engine::Vector3 kLookOffset{0.0f, 1.45f, 0.0f};
  /// Longest remote player name, in UTF-16 code units.
  static constexpr std::size_t kRemoteNameLength = 10;

  /// Start-up hook: in the scene "Match" (ignoring case) without a spectator component, creates its object with one.
  static void Install();

  void NextTarget();
  void PreviousTarget();
  /// Through the results controller when there is one (which also keeps a pending save alive); else clears the
  /// match room state and loads "Lobby".
  void ReturnToLobby();
  void BeginSpectating(int placement);
  void EndSpectating();
  /// Clamps to the targets and names the target; with none, index -1 and "NO PLAYER".
  void SelectTarget(int index);
  /// The living targets, sorted by priority; returns their number.
  int RebuildTargets();

  /// Handlers on the match manager's events.
  void OnParticipantEliminated(BattleRoyale::MatchParticipant* participant, int placement);
  void OnPhaseChanged(BattleRoyale::MatchManager::MatchPhase phase);

  bool IsSpectating() const { return active_; }
  /// The canvas, both texts and the three buttons exist.
  bool RuntimeReady() const;
  int AvailableTargetCount() const { return static_cast<int>(targets_.size()); }
  /// The followed target's name; empty when the index is out of range.
  std::string CurrentTargetName() const;
  int TargetIndex() const { return targetIndex_; }
  const std::vector<TargetEntry>& Targets() const { return targets_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  engine::Ref<BattleRoyale::MatchManager> manager;
  engine::Ref<BattleRoyale::MatchParticipant> localPlayer;
  engine::Ref<engine::Camera> cameraRef;
  engine::Ref<engine::GameObject> canvasObject;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> targetText;
  engine::Ref<engine::Button> previousButton;
  engine::Ref<engine::Button> nextButton;
  engine::Ref<engine::Button> lobbyButton;

  ZOR_FIELDS(manager, localPlayer, cameraRef, canvasObject, titleText, targetText, previousButton, nextButton,
             lobbyButton)

 private:
  void BuildCanvas();
  void ResolveRuntime();
  void Subscribe();
  void Unsubscribe();
  bool FollowedTargetLost() const;

  std::vector<TargetEntry> targets_;
  int targetIndex_ = -1;
  bool active_ = false;
  float nextResolve_ = 0.0f;
  engine::Ref<BattleRoyale::MatchManager> subscribedManager_;
};

}  // namespace Zor::Hud
