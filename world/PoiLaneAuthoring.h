#pragma once
// PoiLaneAuthoring: the authored anchor points of a point of interest's loot, vehicle and flanking lanes. An index
// picks an anchor cyclically from either end.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace Zor::World {

class PoiLaneAuthoring : public engine::Behaviour {
  ZOR_COMPONENT(PoiLaneAuthoring)
 public:
  using Anchors = std::vector<engine::Ref<engine::Transform>>;

  const Anchors& LootLaneAnchors() const { return lootLaneAnchors; }
  const Anchors& VehicleLaneAnchors() const { return vehicleLaneAnchors; }
  const Anchors& FlankAnchors() const { return flankAnchors; }

  /// The anchor at |index| modulo the count (it may be a missing reference); null without anchors.
  engine::Transform* GetLootAnchor(int index) const { return Pick(lootLaneAnchors, index); }
  engine::Transform* GetVehicleAnchor(int index) const { return Pick(vehicleLaneAnchors, index); }
  engine::Transform* GetFlankAnchor(int index) const { return Pick(flankAnchors, index); }

  // Authored values.
  Anchors lootLaneAnchors;
  Anchors vehicleLaneAnchors;
  Anchors flankAnchors;

  ZOR_FIELDS(lootLaneAnchors, vehicleLaneAnchors, flankAnchors)

 private:
  static engine::Transform* Pick(const Anchors& anchors, int index);
};

}  // namespace Zor::World
