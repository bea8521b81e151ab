/*
 * Draws a scope picture from plain UI rectangles and shows or hides it from the active weapon's
 * state. Awake builds the canvas, looks up the local player and hides everything, Update only
 * repeats a lookup that failed, and LateUpdate turns the weapon's aim and optic into two flags.
 * Both flags go to SetVisible, which does the switching and restyles the reticle. The mask sits
 * below the optic root, so it needs both flags to be seen.
 */
#include "hud/OpticOverlayRuntime.h"

#include <string>

#include "hud/HudCanvasBuilder.h"
#include "match/MatchParticipant.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"

namespace Zor::Hud {

void OpticOverlayRuntime::Install() { HudCanvasBuilder::InstallOnce<OpticOverlayRuntime>(kObjectName); }

void OpticOverlayRuntime::Awake() {
  BuildCanvas();
  FindLocalPlayer();
  SetVisible(false, false);
}

void OpticOverlayRuntime::BuildCanvas() {
  // A second build would leave the first canvas in the scene with nothing referring to it.
  if (HasUi()) return;
  engine::GameObject* canvas = HudCanvasBuilder::CreateCanvas(kCanvasName, kSortingOrder, false, true, transform());
  engine::RectTransform* opticRoot = HudCanvasBuilder::CreateRect(canvas->transform(), "OpticRoot");
  HudCanvasBuilder::Stretch(opticRoot, {0.0f, 0.0f}, {1.0f, 1.0f});
  engine::RectTransform* mask = HudCanvasBuilder::CreateRect(opticRoot->transform(), "MagnifiedMask");
  HudCanvasBuilder::Stretch(mask, {0.0f, 0.0f}, {1.0f, 1.0f});
  struct Side {
    const char* name;
    engine::Vector2 min, max;
  };
  // The bands leave a window from 0.28 to 0.72 across and 0.21 to 0.79 up, 44% by 58% of the
  // canvas. Left and Right stop where Top and Bottom begin, since overlapping bands at 0.94 alpha
  // would show darker corners.
  const Side sides[] = {{"Top", {0.0f, 0.79f}, {1.0f, 1.0f}},
                        {"Bottom", {0.0f, 0.0f}, {1.0f, 0.21f}},
                        {"Left", {0.0f, 0.21f}, {0.28f, 0.79f}},
                        {"Right", {0.72f, 0.21f}, {1.0f, 0.79f}}};
  for (const Side& side : sides) {
    engine::Image* image =
        HudCanvasBuilder::CreateImage(mask->transform(), side.name, engine::Color(0.0f, 0.0f, 0.0f, 0.94f), false);
    HudCanvasBuilder::Stretch(image->rectTransform(), side.min, side.max);
  }
  engine::Text* cross = HudCanvasBuilder::CreateText(opticRoot->transform(), "OpticReticle", "\uFF0B", 42,
                                                     engine::TextAnchor::MiddleCenter, {1.0f, 0.22f, 0.16f, 0.96f});
  HudCanvasBuilder::Place(cross->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {120.0f, 120.0f});
  HudCanvasBuilder::AddOutline(cross, engine::Color(0.0f, 0.0f, 0.0f, 0.72f), {1.0f, -1.0f});
  root = opticRoot->gameObject();
  maskRoot = mask->gameObject();
  reticle = cross;
}

void OpticOverlayRuntime::FindLocalPlayer() {
  if (BattleRoyale::MatchParticipant* local = HudCanvasBuilder::FindLocalParticipant()) {
    localPlayer = local->transform();
    inventory = local->GetComponent<Inventory::PlayerInventory>();
  }
}

void OpticOverlayRuntime::SetVisible(bool visible, bool magnified) {
  HudCanvasBuilder::SetShown(root.get(), visible);
  HudCanvasBuilder::SetShown(maskRoot.get(), magnified);
  engine::Text* cross = reticle.get();
  const int style = magnified ? 1 : 0;
  // With the text missing, the style is not recorded, so it is still applied once a text is there.
  if (!cross || style == reticleStyle_) return;
  reticleStyle_ = style;
  cross->SetFontSize(magnified ? 34 : 42);
  cross->SetColor(magnified ? engine::Color(0.95f, 0.15f, 0.12f, 0.96f) : engine::Color(1.0f, 0.22f, 0.16f, 0.96f));
}

bool OpticOverlayRuntime::IsVisible() const {
  const engine::GameObject* r = root.get();
  return r && r->activeSelf();
}

bool OpticOverlayRuntime::IsMagnifiedMaskVisible() const {
  const engine::GameObject* m = maskRoot.get();
  return m && m->activeSelf();
}

void OpticOverlayRuntime::Update() {
  if (HudCanvasBuilder::LeaveOutsideMatchScene(this)) return;
  const float now = engine::Time::unscaledTime();
  if ((!localPlayer || !inventory) && now >= nextResolve_) {
    FindLocalPlayer();
    nextResolve_ = now + kResolveInterval;
  }
}

// After every Update: the weapon's aim state of this frame is known.
void OpticOverlayRuntime::LateUpdate() {
  Inventory::PlayerInventory* inv = inventory.get();
  Combat::HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr;
  const Combat::HitscanWeapon::Attachment optic =
      weapon ? weapon->GetAttachment(Combat::AttachmentSlot::Optic) : Combat::HitscanWeapon::Attachment();
  // Without an optic the offset is 0, which is above -15, so the mask stays off. An offset of
  // -14.9 shows the reticle alone, -15 adds the mask.
  currentOpticOffset_ = optic ? optic->adsFovOffset : 0.0f;
  const bool aiming = weapon && weapon->IsAiming();
  SetVisible(aiming && optic, aiming && currentOpticOffset_ <= kMagnifiedOffset);
}

}  // namespace Zor::Hud
