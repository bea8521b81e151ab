#pragma once
// Zor::World::StarterSpawnBalance: gives the match's bot spawner eight fixed spawn anchors spread over the island, the
// same on every client. At its start it takes the first bot spawner of the scene, builds "BalancedBotSpawns" with one
// child "BotSpawn_<i>" per anchor and hands the eight transforms to the spawner, replacing its points; without a
// spawner it does nothing, then or later. The match start-up installer creates it on every match load.
#include <array>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::World {

class StarterSpawnBalance : public engine::Behaviour {
  ZOR_COMPONENT(StarterSpawnBalance)
 public:
  /// The anchors in world space, in the order the spawner uses them.
  static constexpr std::array<engine::Vector3, 8> Anchors = {{{-78, 1, 20},
                                                              {52, 1, -38},
                                                              {92, 1, 78},
                                                              {-110, 1, -66},
                                                              {132, 1, -95},
                                                              {-8, 1, 138},
                                                              {-132, 1, 82},
                                                              {0, 1, 0}}};

  void Start() override;

  ZOR_FIELDS()
};

}  // namespace Zor::World
