#pragma once
// StarterSpawnBalance: Gives the match's bot spawner eight fixed spawn anchors. So far it only marks that the scene has
// its spawn balance; the anchors come with the spawn balance.
#include "engine/core/Engine.h"

namespace Zor::World {

class StarterSpawnBalance : public engine::Behaviour {
  ZOR_COMPONENT(StarterSpawnBalance)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::World
