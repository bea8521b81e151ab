#pragma once
// SquadTeamHudRuntime: a name tag with the distance in whole metres ("Kaya  12m") floating 2.35 m above every living
// teammate in front of the camera, placed in screen pixels and kept 100 pixels from the left and right edges and 50
// from the top and bottom. Teammates (this device's participants on the local player's team) are looked up every
// 0.35 s of unscaled time; a marker goes at the next look-up after its teammate died, left the team or was destroyed,
// and every marker goes without a local player or team. Without a camera the markers keep their last placement.
// Lives on its own object "SquadTeamHudRuntime"; its canvas is the root object "SquadTeamHudCanvas" (sort order 93,
// display only, no safe-area fitter), or an existing active one of that name. Logs nothing. Main thread only.
#include <map>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {

class SquadTeamHudRuntime : public engine::Behaviour {
  ZOR_COMPONENT(SquadTeamHudRuntime)
 public:
  static constexpr std::string_view kObjectName = "SquadTeamHudRuntime";
  static constexpr std::string_view kCanvasName = "SquadTeamHudCanvas";
  static constexpr int kSortingOrder = 93;
  static constexpr float kRefreshInterval = 0.35f;
  /// Metres above the teammate's position the tag points at.
  static constexpr float kHeadHeight = 2.35f;
  /// Screen pixels kept free at the left and right, and at the top and bottom.
  static constexpr float kEdgeX = 100.0f;
  static constexpr float kEdgeY = 50.0f;

  /// One teammate's tag.
  struct Marker {
    engine::Ref<BattleRoyale::MatchParticipant> participant;
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::Text> label;
  };

  /// The canvas exists.
  bool RuntimeReady() const { return canvas.valid(); }
  /// Markers placed on screen in the last frame.
  int VisibleMarkerCount() const { return visibleMarkerCount_; }
  /// The marker of a teammate, or null.
  const Marker* MarkerOf(const BattleRoyale::MatchParticipant* participant) const;
  int MarkerCount() const { return static_cast<int>(markers_.size()); }

  void Awake() override;
  void Update() override;

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Camera> gameplayCamera;
  engine::Ref<BattleRoyale::MatchParticipant> local;

  ZOR_FIELDS(canvas, gameplayCamera, local)

 private:
  void RefreshTeammates();
  void PositionMarkers();
  void ClearMarkers();
  Marker BuildMarker(BattleRoyale::MatchParticipant* teammate);

  /// By the participant's instance id, so an entry outlives a destroyed participant until the next look-up.
  std::map<int, Marker> markers_;
  int visibleMarkerCount_ = 0;
  float nextRefresh_ = 0.0f;
};

}  // namespace Zor::Hud
