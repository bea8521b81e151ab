#pragma once
// LobbyBackdropMotion: an authored component that drifts backdrop layers sideways on unscaled time, nearer layers
// (higher index) further, and can thin out its dust for low-power devices. Nothing in code creates it.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/render/ParticleSystem.h"

namespace Zor::Presentation {

class LobbyBackdropMotion : public engine::Behaviour {
  ZOR_COMPONENT(LobbyBackdropMotion)
 public:
  std::vector<engine::Ref<engine::Transform>> distantLayers;
  float driftSpeed = 0.12f;   ///< radians per second of unscaled time
  float driftAmount = 0.35f;  ///< local units
  engine::Ref<engine::ParticleSystem> dust;
  std::vector<engine::Vector3> origins;

  /// The dust's rate multiplier: 0.35 in low power, else 1; nothing without dust.
  void SetLowPower(bool lowPower);
  /// The x offset of layer `index` of `count` at unscaled time `t`.
  static float DriftOffset(int index, int count, float t, float speed, float amount);

  void Awake() override;
  void Update() override;

  ZOR_FIELDS(distantLayers, driftSpeed, driftAmount, dust)
};

}  // namespace Zor::Presentation
