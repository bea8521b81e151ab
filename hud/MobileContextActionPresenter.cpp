/*
 * Keeps a touch button's label and its revive progress bar in line with what the local player can
 * do now. Configure binds a participant and builds the bar; after that Update polls a few times a
 * second through Refresh, which first looks up whatever is still missing. The label and the bar's
 * visibility are written only when they change, unless a refresh is forced.
 */
#include "hud/MobileContextActionPresenter.h"

#include "engine/math/Mathf.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Hud {

void MobileContextActionPresenter::Configure(BattleRoyale::MatchParticipant* localParticipant) {
  participant = localParticipant;
  // Cleared because Resolve fills only empty references; the old participant's components would
  // otherwise stay bound.
  interact = nullptr;
  revive = nullptr;
  Resolve();
  EnsureReviveBar();
  Refresh(true);
}

void MobileContextActionPresenter::Resolve() {
  if (!participant) participant = HudCanvasBuilder::FindLocalParticipant();
  if (BattleRoyale::MatchParticipant* p = participant.get()) {
    if (!interact) interact = p->GetComponent<Core::StarterInteractInput>();
    if (!revive) revive = p->GetComponent<Player::PlayerReviveInteractor>();
  }
  if (!label) {
    if (engine::Transform* child = transform()->Find("Label")) label = child->gameObject()->GetComponent<engine::Text>();
  }
}

void MobileContextActionPresenter::EnsureReviveBar() {
  if (progressRoot && progressFill) return;
  // A bar already under the button is adopted, not built twice. If it has no "Fill" child, the
  // fill stays empty and Refresh skips it.
  if (engine::Transform* existing = transform()->Find("ReviveProgress")) {
    progressRoot = existing->gameObject();
    if (engine::Transform* fill = existing->Find("Fill")) {
      progressFill = fill->gameObject()->GetComponent<engine::RectTransform>();
    }
    return;
  }
  engine::Image* bar =
      HudCanvasBuilder::CreateImage(transform(), "ReviveProgress", engine::Color(0.015f, 0.025f, 0.035f, 0.92f), false);
  HudCanvasBuilder::Stretch(bar->rectTransform(), {0.1f, 0.08f}, {0.9f, 0.16f});
  engine::Image* fill =
      HudCanvasBuilder::CreateImage(bar->transform(), "Fill", engine::Color(0.95f, 0.48f, 0.08f, 1.0f), false);
  fill->rectTransform()->SetPivot({0.0f, 0.5f});
  // Both horizontal anchors start at 0, so the fill has no width until progress moves the right
  // one.
  HudCanvasBuilder::Stretch(fill->rectTransform(), {0.0f, 0.0f}, {0.0f, 1.0f});
  bar->gameObject()->SetActive(false);
  progressRoot = bar->gameObject();
  progressFill = fill->rectTransform();
}

// A running revive wins over the offered action, and a blank offer falls back to the default
// label.
std::string MobileContextActionPresenter::CurrentLabel() {
  std::string text = kFallbackLabel;
  std::string offered;
  if (Core::StarterInteractInput* input = interact.get();
      input && input->TryGetActionLabel(offered) && !engine::IsBlank(offered)) {
    text = offered;
  }
  if (Player::PlayerReviveInteractor* r = revive.get(); r && r->IsReviving()) text = "REVIVE";
  return text;
}

void MobileContextActionPresenter::Refresh(bool force) {
  Resolve();
  const std::string text = CurrentLabel();
  if (engine::Text* l = label.get(); l && (force || l->text() != text)) l->SetText(text);
  Player::PlayerReviveInteractor* r = revive.get();
  const bool reviving = r && r->IsReviving();
  if (engine::GameObject* bar = progressRoot.get(); bar && bar->activeSelf() != reviving) bar->SetActive(reviving);
  if (reviving) {
    if (engine::RectTransform* fill = progressFill.get()) {
      // The right anchor is the progress itself: 0.4 covers 40% of the bar. Zero offsets pin the
      // edges to the anchors.
      fill->SetAnchorMax({engine::Mathf::Clamp01(r->Progress01()), 1.0f});
      fill->SetOffsetMin({0.0f, 0.0f});
      fill->SetOffsetMax({0.0f, 0.0f});
    }
  }
}

void MobileContextActionPresenter::Update() {
  // Unscaled time keeps the button refreshing while the game's time is slowed or stopped.
  const float now = engine::Time::unscaledTime();
  if (now < nextRefresh) return;
  nextRefresh = now + kRefreshInterval;
  Refresh(false);
}

}  // namespace Zor::Hud
