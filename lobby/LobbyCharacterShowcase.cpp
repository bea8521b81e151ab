/*
 * Animates the lobby character and camera rig as sine offsets from the poses recorded in Start,
 * and sets two lights from a theme. Each frame is computed afresh from the base pose, so the
 * motion never accumulates.
 */
#include "lobby/LobbyCharacterShowcase.h"

#include <algorithm>
#include <cmath>

#include "presentation/environment/ZorVisualTheme.h"

namespace Zor::Presentation {

void LobbyCharacterShowcase::Start() {
  // Recorded before the first frame so references set after the component was added count too.
  if (auto* root = characterRoot.get()) baseCharacterRotation = root->localRotation();
  if (auto* rig = cameraRig.get()) baseCameraPosition = rig->localPosition();
}

void LobbyCharacterShowcase::Update() { Animate(engine::Time::unscaledTime()); }

void LobbyCharacterShowcase::Animate(float t) {
  if (auto* root = characterRoot.get()) {
    const float yaw = std::sin(t * idleTurnSpeed) * idleTurnDegrees;
    // Multiplying on the right applies the yaw in the character's own frame, after its base
    // rotation.
    root->SetLocalRotation(baseCharacterRotation * engine::Quaternion::Euler(0.0f, yaw, 0.0f));
  }
  if (auto* rig = cameraRig.get()) {
    rig->SetLocalPosition(baseCameraPosition + engine::Vector3(0.0f, cameraFloat * std::sin(t * cameraFloatSpeed), 0.0f));
  }
}

void LobbyCharacterShowcase::ApplyTheme(const ZorVisualTheme* theme) {
  if (!theme) return;
  if (auto* key = keyLight.get()) {
    key->SetColor(theme->sunColor);
    key->SetIntensity(theme->sunIntensity);
  }
  if (auto* rim = rimLight.get()) {
    rim->SetColor(theme->bronze);
    // The floor takes over once sun intensity drops below about 0.54: at 0.2 the product is 0.13,
    // so the rim gets 0.35.
    rim->SetIntensity(std::max(0.35f, 0.65f * theme->sunIntensity));
  }
}

}  // namespace Zor::Presentation
