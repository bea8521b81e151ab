/*
 * Lays one bent chain. No joint falls half way: joints 5 and 6 of 11 bulge 7 * 0.99 = 6.93 m.
 */
#include "world/legacy/LanternCoastRoadLink.h"

#include "world/legacy/LegacyBuild.h"
#include "world/legacy/LegacyRoadChain.h"

namespace Zor::World {

void LanternCoastRoadLink::Road(const engine::Vector3& a, const engine::Vector3& b, float w) {
  LegacyRoadChain::Build(transform(), a, b, w, 11, {{0.0f, 0.0f, 7.0f}, {}}, "CoastRoad",
                         LegacyBuild::PlainMaterial({0.26f, 0.24f, 0.21f}), 0.7f);
}

}  // namespace Zor::World
