#pragma once
// LanternCoastRoadLink: a legacy road link of 11 segments "CoastRoad" that bulges 7 m towards +z.
// It does nothing when it starts and nothing in the game calls its build; every call adds another chain directly
// under the host.
#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class LanternCoastRoadLink : public engine::Behaviour {
  ZOR_COMPONENT(LanternCoastRoadLink)
 public:
  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  /// Lays the chain from world point `a` to world point `b`, `w` metres wide.
  void Road(const engine::Vector3& a, const engine::Vector3& b, float w);
};

}  // namespace Zor::World
