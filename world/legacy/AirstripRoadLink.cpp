/*
 * Hands two world points, a width and fixed shape values to the shared chain builder, with the
 * host's transform as parent and a plain material asked for on each call.
 */
#include "world/legacy/AirstripRoadLink.h"

#include "world/legacy/LegacyBuild.h"
#include "world/legacy/LegacyRoadChain.h"

namespace Zor::World {

void AirstripRoadLink::Road(const engine::Vector3& a, const engine::Vector3& b, float w) {
  LegacyRoadChain::Build(transform(), a, b, w, 13, {{0.0f, 0.0f, 8.0f}, {}}, "AirstripRoad", Mat({0.23f, 0.22f, 0.20f}),
                         0.8f);
}

std::shared_ptr<engine::Material> AirstripRoadLink::Mat(const engine::Color& c) {
  return LegacyBuild::PlainMaterial(c);
}

}  // namespace Zor::World
