#include "world/PoiLaneAuthoring.h"

#include <cstdint>
#include <cstdlib>

namespace Zor::World {

engine::Transform* PoiLaneAuthoring::Pick(const Anchors& anchors, int index) {
  if (anchors.empty()) return nullptr;
  // In 64 bits, so that the smallest int has an absolute value.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(index));
  return anchors[static_cast<std::size_t>(magnitude % static_cast<std::int64_t>(anchors.size()))].get();
}

}  // namespace Zor::World
