#pragma once
// LobbyCharacterShowcase: the idle motion of an authored lobby showcase: the character root turns slowly to and fro
// about its own vertical axis and the camera rig floats up and down, both from unscaled time around the pose they
// had at start. ApplyTheme lights the showcase from a visual theme. Every reference may be empty.
#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Light.h"

namespace Zor::Presentation {

class ZorVisualTheme;

class LobbyCharacterShowcase : public engine::Behaviour {
  ZOR_COMPONENT(LobbyCharacterShowcase)
 public:
  engine::Ref<engine::Transform> characterRoot;
  engine::Ref<engine::Transform> cameraRig;
  engine::Ref<engine::Light> keyLight;
  engine::Ref<engine::Light> rimLight;
  float idleTurnDegrees = 7.0f;   ///< amplitude of the character's turn
  float idleTurnSpeed = 0.35f;    ///< radians of the turn's sine per second
  float cameraFloat = 0.025f;     ///< metres of the rig's float
  float cameraFloatSpeed = 0.6f;  ///< radians of the float's sine per second
  /// The poses the motion is applied to, recorded at start.
  engine::Quaternion baseCharacterRotation = engine::Quaternion::identity();
  engine::Vector3 baseCameraPosition;

  /// Key light: the theme's sun colour and intensity; rim light: its bronze at max(0.35, 0.65 x sun intensity).
  /// Nothing for a null theme; each light only when set.
  void ApplyTheme(const ZorVisualTheme* theme);
  /// Applies the idle motion for unscaled time `t`.
  void Animate(float t);

  void Start() override;
  void Update() override;

  ZOR_FIELDS(characterRoot, cameraRig, keyLight, rimLight, idleTurnDegrees, idleTurnSpeed, cameraFloat,
             cameraFloatSpeed)
};

}  // namespace Zor::Presentation
