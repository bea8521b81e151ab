#pragma once
// PoiLootTierBalancer: Raises the ammunition and armour of loot lying inside the fixed points of interest. So far it
// only marks that the scene has its loot balance; the tier rolls come with the point-of-interest loot tiers.
#include "engine/core/Engine.h"

namespace Zor::World {

class PoiLootTierBalancer : public engine::Behaviour {
  ZOR_COMPONENT(PoiLootTierBalancer)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::World
