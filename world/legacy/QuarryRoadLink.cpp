/*
 * Passes the host's transform, the two end points and one dark grey material to LegacyRoadChain,
 * which does the laying; no state is kept between calls.
 */
#include "world/legacy/QuarryRoadLink.h"

#include "world/legacy/LegacyBuild.h"
#include "world/legacy/LegacyRoadChain.h"

namespace Zor::World {

void QuarryRoadLink::Build(const engine::Vector3& a, const engine::Vector3& b, float width) {
  LegacyRoadChain::Build(transform(), a, b, width, 12, {{10.0f, 0.0f, 0.0f}, {}}, "QuarryRoad",
                         Mat({0.24f, 0.23f, 0.21f}), 0.7f);
}

std::shared_ptr<engine::Material> QuarryRoadLink::Mat(const engine::Color& c) { return LegacyBuild::PlainMaterial(c); }

}  // namespace Zor::World
