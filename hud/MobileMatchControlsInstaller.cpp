/*
 * Builds the touch-control canvas from a fixed button table and hands the player over from the
 * desktop rig to the touch adapter. The start-up hook only creates a retry object, which calls
 * Install until it succeeds or time runs out. Install works in order: event system and bridge,
 * participant, player components, and last the canvas, whose pieces HudCanvasBuilder places by
 * normalized anchors and reference-pixel sizes. The only state kept here is two textures in an
 * application service, which later canvases reuse.
 */
#include "hud/MobileMatchControlsInstaller.h"

#include <string>

#include "engine/render/Texture2D.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/MobileContextActionPresenter.h"
#include "hud/MobileControlsInstallRetry.h"
#include "hud/MobileMatchHudPhaseVisibility.h"
#include "match/MatchParticipant.h"
#include "player/LookDragArea.h"
#include "player/MobileButtonAction.h"
#include "player/MobileGameplayAdapter.h"
#include "player/MobileInputBridge.h"
#include "player/StarterThirdPersonRig.h"
#include "player/VirtualJoystick.h"

namespace Zor::Hud {
namespace {

using Input::MobileButtonActionType;
using B = HudCanvasBuilder;

// The two textures, loaded once per application while empty.
struct TextureSlots {
  std::shared_ptr<engine::Texture2D> actionAtlas;
  std::shared_ptr<engine::Texture2D> joystick;
};
TextureSlots& Slots() { return engine::Application::Current()->Service<TextureSlots>(); }

}  // namespace

// Columns run from object name and label through anchor, size, accent and action to label size and
// icon cell. On a full 1920 x 1080 canvas FIRE is centred near (1680, 140). Install finds
// "Interact" by this name. The array size is fixed at 16, so a row taken out without lowering it
// would leave an empty entry that still becomes a button.
const MobileMatchControlsInstaller::ButtonSpec MobileMatchControlsInstaller::kButtons[16] = {
    {"Fire", "FIRE", 0.875f, 0.13f, 150, 150, true, MobileButtonActionType::Fire, 28, 0},
    {"Aim", "AIM", 0.765f, 0.34f, 118, 82, false, MobileButtonActionType::Aim, 18, 1},
    {"Jump", "JUMP", 0.755f, 0.2f, 112, 112, false, MobileButtonActionType::Jump, 19, 2},
    {"Reload", "RELOAD", 0.895f, 0.3f, 118, 78, false, MobileButtonActionType::Reload, 17, 3},
    {"Heal", "HEAL", 0.735f, 0.075f, 110, 74, false, MobileButtonActionType::Heal, 17, 4},
    {"Interact", "USE", 0.625f, 0.19f, 108, 76, false, MobileButtonActionType::Interact, 17, 5},
    {"Crouch", "CROUCH", 0.655f, 0.32f, 108, 68, false, MobileButtonActionType::Crouch, 14, -1},
    {"Prone", "PRONE", 0.615f, 0.085f, 104, 64, false, MobileButtonActionType::Prone, 14, -1},
    {"Switch", "SWAP", 0.895f, 0.405f, 110, 68, false, MobileButtonActionType::SwitchWeapon, 16, 6},
    {"FireMode", "MODE", 0.805f, 0.435f, 98, 62, false, MobileButtonActionType::FireMode, 14, -1},
    {"Sprint", "SPRINT", 0.12f, 0.39f, 118, 72, false, MobileButtonActionType::Sprint, 16, 7},
    {"Throw", "GRENADE", 0.545f, 0.105f, 112, 72, false, MobileButtonActionType::Throw, 14, -1},
    {"ThrowableType", "TYPE", 0.545f, 0.195f, 92, 58, false, MobileButtonActionType::CycleThrowable, 13, -1},
    {"Shoulder", "SIDE", 0.705f, 0.435f, 92, 58, false, MobileButtonActionType::ShoulderSwap, 13, -1},
    {"LeanLeft", "L", 0.705f, 0.525f, 64, 54, false, MobileButtonActionType::LeanLeft, 16, -1},
    {"LeanRight", "R", 0.785f, 0.525f, 64, 54, false, MobileButtonActionType::LeanRight, 16, -1},
};

std::shared_ptr<engine::Texture2D> MobileMatchControlsInstaller::ActionAtlas() {
  auto& slot = Slots().actionAtlas;
  // A failed load leaves the slot empty, so the next call tries again; without an atlas that is
  // one load attempt for each button.
  if (!slot) slot = engine::Texture2D::Load(kActionAtlasPath);
  return slot;
}

std::shared_ptr<engine::Texture2D> MobileMatchControlsInstaller::JoystickTexture() {
  auto& slot = Slots().joystick;
  if (!slot) slot = engine::Texture2D::Load(kJoystickTexturePath);
  return slot;
}

void MobileMatchControlsInstaller::EnsureEventSystem() { B::EnsureEventSystem(); }

void MobileMatchControlsInstaller::EnsureBridge() {
  // The bridge object outlives a scene change, so a later match finds the earlier one here.
  if (Input::MobileInputBridge::Instance()) return;
  engine::GameObject::Create("MobileInputBridge")->AddComponent<Input::MobileInputBridge>();
}

BattleRoyale::MatchParticipant* MobileMatchControlsInstaller::FindLocalParticipant() {
  return B::FindLocalParticipant(true);
}

bool MobileMatchControlsInstaller::Install() {
  EnsureEventSystem();
  EnsureBridge();
  BattleRoyale::MatchParticipant* participant = FindLocalParticipant();
  // Neither a player nor a canvas has been touched yet, so the retry can simply call again; the
  // event system and the bridge made above remain.
  if (!participant) return false;
  engine::GameObject* player = participant->gameObject();
  // The rig is disabled, not removed. This part runs on each successful call, even when the canvas
  // exists, so a new player is still handed to the adapter, and an adapter that was switched off
  // is switched on again.
  if (auto* rig = player->GetComponent<Player::StarterThirdPersonRig>()) rig->SetEnabled(false);
  auto* adapter = player->GetComponent<Input::MobileGameplayAdapter>();
  if (!adapter) adapter = player->AddComponent<Input::MobileGameplayAdapter>().get();
  if (adapter) adapter->SetEnabled(true);

  // An existing canvas ends the work here; its presenter and phase visibility are not configured
  // again by this call.
  if (!engine::GameObject::FindAll(kCanvasName, true).empty()) return true;
  engine::GameObject* canvas = B::CreateCanvas(kCanvasName, kSortingOrder, true);
  engine::Transform* root = canvas->transform();
  CreateLookArea(root);
  CreateJoystick(root);
  for (const ButtonSpec& b : kButtons) {
    CreateActionButton(root, b.name, b.label, b.anchorX, b.anchorY, b.width, b.height, b.accent ? Accent : PanelStrong,
                       b.action, b.labelSize, b.iconCell);
  }
  // The lookup works only after the loop has built the buttons. A presenter already there is
  // reused, since its class disallows a second one on the same object.
  if (engine::Transform* interact = root->Find("Interact")) {
    auto* presenter = interact->gameObject()->GetComponent<MobileContextActionPresenter>();
    if (!presenter) presenter = interact->gameObject()->AddComponent<MobileContextActionPresenter>().get();
    if (presenter) presenter->Configure(participant);
  }
  CreateTopBadge(root, "QAM // BATTLE ROYALE", 0.5f, 0.955f);
  if (auto visibility = canvas->AddComponent<MobileMatchHudPhaseVisibility>()) visibility->Configure(participant);
  engine::Log::Info("QAM mobile combat HUD installed successfully.");
  return true;
}

void MobileMatchControlsInstaller::InstallAfterSceneLoad() {
  if (!B::IsMatchScene()) return;
  if (engine::FindObjectOfType<MobileControlsInstallRetry>(true)) return;
  // Install is not called here; the first try comes with the retry's own update.
  engine::GameObject::Create(std::string(kRetryObjectName))->AddComponent<MobileControlsInstallRetry>();
}

engine::GameObject* MobileMatchControlsInstaller::CreateLookArea(engine::Transform* root) {
  // The image is there to receive drags, and alpha 0.001 keeps it practically invisible. Being
  // built first, it lies beneath the buttons that overlap it, so a press on a button reaches the
  // button.
  engine::Image* image = B::CreateImage(root, "LookArea", engine::Color(0.0f, 0.0f, 0.0f, 0.001f), true);
  B::Stretch(image->rectTransform(), {0.42f, 0.1f}, {0.99f, 0.92f});
  image->gameObject()->AddComponent<Input::LookDragArea>();
  return image->gameObject();
}

engine::GameObject* MobileMatchControlsInstaller::CreateJoystick(engine::Transform* root) {
  auto texture = JoystickTexture();
  engine::RawImage* stick = B::CreateRawImage(root, "MoveJoystick", texture, engine::Rect(0.0f, 0.0f, 1.0f, 1.0f),
                                              engine::Color(1.0f, 1.0f, 1.0f, 0.88f), true);
  B::Place(stick->rectTransform(), {0.12f, 0.2f}, {0.5f, 0.5f}, {250.0f, 250.0f});
  // The knob shows the middle 40 % of the stick's own texture (0.3 to 0.7 on both axes). It takes
  // no touches itself, so a press on it reaches the stick.
  engine::RawImage* knob = B::CreateRawImage(stick->transform(), "Handle", texture,
                                             engine::Rect(0.3f, 0.3f, 0.4f, 0.4f),
                                             engine::Color(1.0f, 1.0f, 1.0f, 0.9f), false);
  B::Place(knob->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {105.0f, 105.0f});
  stick->gameObject()->AddComponent<Input::VirtualJoystick>();
  return stick->gameObject();
}

engine::GameObject* MobileMatchControlsInstaller::CreateActionButton(engine::Transform* root, std::string_view name,
                                                                     std::string_view label, float anchorX,
                                                                     float anchorY, float width, float height,
                                                                     const engine::Color& color,
                                                                     MobileButtonActionType action, int labelSize,
                                                                     int iconCell) {
  engine::Image* image = B::CreateImage(root, name, color, true);
  B::Place(image->rectTransform(), {anchorX, anchorY}, {0.5f, 0.5f}, {width, height});
  engine::GameObject* button = image->gameObject();
  if (auto buttonAction = button->AddComponent<Input::MobileButtonAction>()) buttonAction->Configure(action);
  CreateActionIcon(button->transform(), iconCell);
  // Created after the icon because the two overlap between 20 % and 42 % of the button's height,
  // where the later sibling is drawn on top.
  CreateLabel(button->transform(), label, labelSize);
  return button;
}

engine::GameObject* MobileMatchControlsInstaller::CreateTopBadge(engine::Transform* root, std::string_view label,
                                                                 float anchorX, float anchorY) {
  engine::Image* badge = B::CreateImage(root, "TopBadge", Panel, false);
  // The pivot is on the top edge, so the badge hangs down from 95.5 % of the height: from about
  // 1031 to 973 on a canvas 1080 high.
  B::Place(badge->rectTransform(), {anchorX, anchorY}, {0.5f, 1.0f}, {330.0f, 58.0f});
  CreateLabel(badge->transform(), label, 18);
  return badge->gameObject();
}

engine::GameObject* MobileMatchControlsInstaller::CreateActionIcon(engine::Transform* parent, int iconCell) {
  auto atlas = ActionAtlas();
  if (!atlas) {
    engine::Log::Error("Approved QAM 3D action icon atlas is missing.");
    return nullptr;
  }
  if (iconCell < 0 || iconCell > 7) return nullptr;
  // The atlas has four columns and two rows, with y 0.5 for cells 0 to 3 and 0 for cells 4 to 7.
  // Cell 6 gives 6 % 4 = 2, so x is 0.5 and the rectangle is (0.5, 0, 0.25, 0.5).
  const engine::Rect cell(static_cast<float>(iconCell % 4) * 0.25f, iconCell < 4 ? 0.5f : 0.0f, 0.25f, 0.5f);
  engine::RawImage* icon = B::CreateRawImage(parent, "Icon", atlas, cell, engine::Color::white(), false);
  B::Stretch(icon->rectTransform(), {0.18f, 0.2f}, {0.82f, 0.93f});
  return icon->gameObject();
}

engine::Text* MobileMatchControlsInstaller::CreateLabel(engine::Transform* parent, std::string_view text, int size) {
  engine::Text* label = B::CreateText(parent, "Label", text, size, engine::TextAnchor::MiddleCenter, TextColor);
  B::Stretch(label->rectTransform(), {0.0f, 0.02f}, {1.0f, 0.42f});
  // The presenter later writes longer texts into the USE label, so `size` is an upper limit and
  // not a fixed size.
  B::SetBestFit(label, 10, size);
  return label;
}

}  // namespace Zor::Hud
