/*
 * Limits the shadow offset per component, so (700, -20) is stored as (600, -20).
 */
#include "engine/ui/Shadow.h"

#include <algorithm>

namespace engine {

void Shadow::SetEffectDistance(const Vector2& d) {
  constexpr float kMax = 600.0f;
  distance_ = Vector2(std::clamp(d.x, -kMax, kMax), std::clamp(d.y, -kMax, kMax));
}

}  // namespace engine
