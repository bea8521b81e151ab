/*
 * Keeps the follow button current at two speeds. A search every kResolveInterval picks the local
 * player, its follow controller and the teammate to offer; every frame then decides visibility and
 * label from those held references. A tap goes to ToggleFollow, which changes the controller and
 * redraws at once.
 */
#include "hud/SquadDropFollowHudRuntime.h"

#include <limits>
#include <string>

#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"

namespace Zor::Hud {
namespace {

using B = HudCanvasBuilder;
using BattleRoyale::DropPlanePassenger;
using BattleRoyale::MatchParticipant;

}  // namespace

void SquadDropFollowHudRuntime::Awake() {
  engine::GameObject* root = B::CreateCanvas(kCanvasName, kSortingOrder, true, false, transform());
  canvas = root->GetComponent<engine::Canvas>();
  engine::Button* made = B::CreateButton(root->transform(), kButtonName, "", {0.03f, 0.17f, 0.22f, 0.94f}, 24,
                                         {1.0f, 1.0f, 1.0f, 1.0f});
  B::Place(made->GetComponent<engine::RectTransform>(), {0.5f, 1.0f}, {0.5f, 1.0f}, {330.0f, 64.0f}, {0.0f, -150.0f});
  // The lambda keeps a bare this, which holds because the canvas is created under this object's
  // transform and the button goes with it.
  made->onClick.Add([this] { ToggleFollow(); });
  engine::Text* text = made->GetComponentInChildren<engine::Text>(true);
  if (text) {
    text->SetFontStyle(engine::FontStyle::Bold);
    // Display names go into this label, so tags inside a name must stay plain text.
    text->SetSupportRichText(false);
  }
  button = made;
  label = text;
  // Hidden until a refresh finds both a player and a teammate.
  made->gameObject()->SetActive(false);
}

bool SquadDropFollowHudRuntime::ButtonVisible() const { return button && button->gameObject()->activeInHierarchy(); }

void SquadDropFollowHudRuntime::Update() {
  const float now = engine::Time::unscaledTime();
  // Starts at 0, so the first Update searches immediately; unscaled time keeps the search going
  // while the game is slowed or paused.
  if (now >= nextResolve_) {
    nextResolve_ = now + kResolveInterval;
    Resolve();
  }
  RefreshButton();
}

void SquadDropFollowHudRuntime::Resolve() {
  if (!local) local = B::FindLocalParticipant();
  MatchParticipant* me = local.get();
  if (!me) return;
  BattleRoyale::SquadDropFollowController* controller = me->GetComponent<BattleRoyale::SquadDropFollowController>();
  if (!controller) controller = me->gameObject()->AddComponent<BattleRoyale::SquadDropFollowController>().get();
  follow = controller;
  // Skips the search while following, so a nearer teammate cannot replace the one the label names
  // and the controller steers to.
  if (controller && controller->IsFollowing()) {
    candidate = controller->Target();
    return;
  }
  MatchParticipant* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  const engine::Vector3 origin = me->transform()->position();
  for (MatchParticipant* other : engine::FindObjectsOfType<MatchParticipant>()) {
    if (other == me || !other->IsAlive() || !me->IsSameTeam(other) || !other->GetComponent<DropPlanePassenger>())
      continue;
    const float d = (other->transform()->position() - origin).sqrMagnitude();
    // Squared distances are enough to rank by: 5 and 50 units compare as 25 and 2500. The strict
    // test keeps the first found on ties.
    if (d < best) {
      best = d;
      nearest = other;
    }
  }
  // Null when nobody qualifies, which clears an earlier offer and hides the button.
  candidate = nearest;
}

void SquadDropFollowHudRuntime::RefreshButton() {
  engine::Button* shownButton = button.get();
  if (!shownButton) return;
  MatchParticipant* me = local.get();
  MatchParticipant* mate = candidate.get();
  bool shown = false;
  if (me && mate) {
    if (auto* passenger = me->GetComponent<DropPlanePassenger>()) {
      auto* chute = me->GetComponent<BattleRoyale::ParachuteController>();
      // An open parachute counts only after the jump. Landing hides the button without cancelling
      // a follow in progress.
      shown = passenger->IsAboard() || (passenger->HasJumped() && chute && chute->IsActive());
    }
  }
  B::SetShown(shownButton->gameObject(), shown);
  if (!shown) return;
  BattleRoyale::SquadDropFollowController* controller = follow.get();
  const bool following = controller && controller->IsFollowing();
  const std::string name = engine::IsBlank(mate->DisplayName()) ? std::string("TEAMMATE") : mate->DisplayName();
  B::WriteText(label.get(), (following ? "FOLLOWING  " : "FOLLOW  ") + name);
}

void SquadDropFollowHudRuntime::ToggleFollow() {
  BattleRoyale::SquadDropFollowController* controller = follow.get();
  MatchParticipant* mate = candidate.get();
  // Either reference can be empty before the first search or after its object is destroyed; the
  // tap then does nothing.
  if (!controller || !mate) return;
  if (controller->IsFollowing()) {
    controller->CancelFollow();
  } else {
    controller->Follow(mate);
  }
  RefreshButton();
}

}  // namespace Zor::Hud
