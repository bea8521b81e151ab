/*
 * Sways backdrop layers sideways around the positions they had at Awake. Update recomputes each
 * position from the stored origin and the clock, so no error builds up over frames.
 */
#include "lobby/LobbyBackdropMotion.h"

#include <cmath>

namespace Zor::Presentation {

void LobbyBackdropMotion::SetLowPower(bool lowPower) {
  if (auto* system = dust.get()) system->emission().rateOverTimeMultiplier = lowPower ? 0.35f : 1.0f;
}

float LobbyBackdropMotion::DriftOffset(int index, int count, float t, float speed, float amount) {
  if (count <= 0) return 0.0f;
  return static_cast<float>(index + 1) * amount * std::sin(static_cast<float>(index) * 0.8f + t * speed) /
         static_cast<float>(count);
}

void LobbyBackdropMotion::Awake() {
  // One entry per layer, empty references included, keeps both lists on the same index.
  origins.assign(distantLayers.size(), engine::Vector3());
  for (std::size_t i = 0; i < distantLayers.size(); ++i) {
    if (auto* layer = distantLayers[i].get()) origins[i] = layer->localPosition();
  }
}

void LobbyBackdropMotion::Update() {
  const int count = static_cast<int>(distantLayers.size());
  const float t = engine::Time::unscaledTime();
  for (int i = 0; i < count && i < static_cast<int>(origins.size()); ++i) {
    auto* layer = distantLayers[static_cast<std::size_t>(i)].get();
    if (!layer) continue;
    const engine::Vector3& origin = origins[static_cast<std::size_t>(i)];
    layer->SetLocalPosition(engine::Vector3(origin.x + DriftOffset(i, count, t, driftSpeed, driftAmount), origin.y,
                                            origin.z));
  }
}

}  // namespace Zor::Presentation
