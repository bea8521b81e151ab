/*
 * Finds the first enabled directional light and keeps a spot light's angles in range.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"

namespace engine {

Light* Light::FirstActiveDirectional() {
  for (Light* l : FindObjectsOfType<Light>(false)) {
    if (l->enabled() && l->type() == LightType::Directional) return l;
  }
  return nullptr;
}

void Light::SetSpotAngle(float degrees) {
  spotAngle_ = Mathf::Clamp(degrees, 1.0f, 179.0f);
  // Narrowing the outer cone pulls the inner one in: from an inner angle of 21.8, setting the
  // outer to 10 leaves both at 10.
  if (innerSpotAngle_ > spotAngle_) innerSpotAngle_ = spotAngle_;
}

void Light::SetInnerSpotAngle(float degrees) { innerSpotAngle_ = Mathf::Clamp(degrees, 0.0f, spotAngle_); }

void Light::SetShadowStrength(float v) { shadowStrength_ = Mathf::Clamp01(v); }

}  // namespace engine
