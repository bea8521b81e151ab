/*
 * Hands a road's two end points to the shared chain builder together with this link's segment
 * count, bulge, name and colour.
 */
#include "world/legacy/SaltworksRoadLink.h"

#include "world/legacy/LegacyBuild.h"
#include "world/legacy/LegacyRoadChain.h"

namespace Zor::World {

void SaltworksRoadLink::Road(const engine::Vector3& a, const engine::Vector3& b, float w) {
  LegacyRoadChain::Build(transform(), a, b, w, 11, {{7.0f, 0.0f, 0.0f}, {}}, "SaltworksRoad",
                         LegacyBuild::PlainMaterial({0.25f, 0.24f, 0.22f}), 0.7f);
}

}  // namespace Zor::World
