/*
 * Draws a name and distance tag over each living teammate. A periodic look-up adds and removes
 * entries in a map keyed by the participant's instance ID, and every frame projects the teammates
 * in that map to screen pixels. Between look-ups the map can still hold someone who has died or
 * been destroyed, so positioning checks its references again.
 */
#include "hud/SquadTeamHudRuntime.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/core/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/text/Text.h"
#include "engine/ui/Image.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Hud {
namespace {

using B = HudCanvasBuilder;
using BattleRoyale::MatchParticipant;

}  // namespace

// Takes over a canvas already present under this name; an object with the name but no Canvas does
// not count, and a new one is made.
void SquadTeamHudRuntime::Awake() {
  engine::GameObject* existing = engine::GameObject::Find(kCanvasName);
  if (existing) {
    if (auto* found = existing->GetComponent<engine::Canvas>()) {
      canvas = found;
      return;
    }
  }
  canvas = B::CreateCanvas(kCanvasName, kSortingOrder, false, false)->GetComponent<engine::Canvas>();
}

// The pointer leads into the map, so it must not be kept past a look-up that may erase the entry.
const SquadTeamHudRuntime::Marker* SquadTeamHudRuntime::MarkerOf(const MatchParticipant* participant) const {
  if (!participant) return nullptr;
  const auto it = markers_.find(participant->GetInstanceID());
  return it == markers_.end() ? nullptr : &it->second;
}

void SquadTeamHudRuntime::Update() {
  if (!gameplayCamera) gameplayCamera = engine::Camera::main();
  if (!local) local = B::FindLocalParticipant();
  const float now = engine::Time::unscaledTime();
  if (now >= nextRefresh_) {
    nextRefresh_ = now + kRefreshInterval;
    RefreshTeammates();
  }
  // Runs after the look-up, so a new marker is placed in the same frame it is built.
  PositionMarkers();
}

void SquadTeamHudRuntime::ClearMarkers() {
  for (auto& [id, marker] : markers_) {
    if (marker.root) engine::Destroy(marker.root.get());
  }
  markers_.clear();
  visibleMarkerCount_ = 0;
}

void SquadTeamHudRuntime::RefreshTeammates() {
  MatchParticipant* me = local.get();
  if (!me || engine::IsBlank(me->TeamId())) {
    ClearMarkers();
    return;
  }
  // Collects the living teammates first, then drops the markers whose ID is not among them.
  std::set<int> teammates;
  for (MatchParticipant* other : engine::FindObjectsOfType<MatchParticipant>()) {
    if (other == me || !other->IsAlive() || !me->IsSameTeam(other)) continue;
    teammates.insert(other->GetInstanceID());
    // The check comes first because BuildMarker creates scene objects; calling it for a known ID
    // would leave a second tag that no entry owns.
    if (!markers_.contains(other->GetInstanceID())) markers_.emplace(other->GetInstanceID(), BuildMarker(other));
  }
  for (auto it = markers_.begin(); it != markers_.end();) {
    // The reference is empty once the teammate is destroyed; a death or a change of team shows as
    // an ID absent from the set.
    if (it->second.participant && teammates.contains(it->first)) {
      ++it;
      continue;
    }
    if (it->second.root) engine::Destroy(it->second.root.get());
    it = markers_.erase(it);
  }
}

SquadTeamHudRuntime::Marker SquadTeamHudRuntime::BuildMarker(MatchParticipant* teammate) {
  Marker marker;
  marker.participant = teammate;
  engine::Transform* parent = canvas ? canvas->transform() : nullptr;
  engine::Image* root = B::CreateImage(parent, "SquadMarker_" + std::to_string(teammate->GetInstanceID()),
                                       {0.02f, 0.09f, 0.12f, 0.82f}, false);
  root->rectTransform()->SetSizeDelta({176.0f, 34.0f});
  engine::Image* dot = B::CreateImage(root->transform(), "Dot", {0.15f, 0.88f, 0.95f, 1.0f}, false);
  B::Place(dot->rectTransform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {16.0f, 16.0f}, {8.0f, 0.0f});
  engine::Text* label =
      B::CreateText(root->transform(), "Label", "", 18, engine::TextAnchor::MiddleLeft, {1.0f, 1.0f, 1.0f, 1.0f});
  label->SetFontStyle(engine::FontStyle::Bold);
  label->SetSupportRichText(false);
  // Stretched over the tag with insets of 30 on the left, clear of the dot, and 8 on the right:
  // 138 of the 176 width is left for text.
  engine::RectTransform* rect = label->rectTransform();
  rect->SetAnchorMin({0.0f, 0.0f});
  rect->SetAnchorMax({1.0f, 1.0f});
  rect->SetOffsetMin({30.0f, 0.0f});
  rect->SetOffsetMax({-8.0f, 0.0f});
  marker.root = root->gameObject();
  marker.label = label;
  return marker;
}

void SquadTeamHudRuntime::PositionMarkers() {
  // Reset before the early return, so without a camera or player the count is 0 even though the
  // tags stay where they were.
  visibleMarkerCount_ = 0;
  MatchParticipant* me = local.get();
  engine::Camera* camera = gameplayCamera.get();
  if (!me || !camera) return;
  const float width = static_cast<float>(engine::Screen::width());
  const float height = static_cast<float>(engine::Screen::height());
  const engine::Vector3 origin = me->transform()->position();
  for (auto& [id, marker] : markers_) {
    MatchParticipant* mate = marker.participant.get();
    engine::GameObject* root = marker.root.get();
    if (!mate || !root) continue;
    const engine::Vector3 at = mate->transform()->position();
    const engine::Vector3 screen = camera->WorldToScreenPoint(at + engine::Vector3(0.0f, kHeadHeight, 0.0f));
    // The z is the depth in front of the camera; points behind it would still project to some x
    // and y, so they are hidden by depth.
    const bool inFront = screen.z > 0.25f;
    B::SetShown(root, inFront);
    if (!inFront) continue;
    // The lower bound wins on a screen narrower than the margins.
    const float x = std::max(kEdgeX, std::min(screen.x, width - kEdgeX));
    const float y = std::max(kEdgeY, std::min(screen.y, height - kEdgeY));
    const engine::Vector3 place(x, y, 0.0f);
    if (root->transform()->position() != place) root->transform()->SetPosition(place);
    const std::string name = engine::IsBlank(mate->DisplayName()) ? std::string("TEAMMATE") : mate->DisplayName();
    // Measured between the two objects' positions, without the head height, and halves go to the
    // even number: 2.5 reads 2m and 3.5 reads 4m.
    const int metres = engine::Mathf::RoundToInt((at - origin).magnitude());
    B::WriteText(marker.label.get(), name + "  " + std::to_string(metres) + "m");
    ++visibleMarkerCount_;
  }
}

}  // namespace Zor::Hud
