#pragma once
// SaltworksRoadLink: a legacy road link of 11 segments "SaltworksRoad" that bulges 7 m towards +x.
// It does nothing when it starts and nothing in the game calls its build; every call adds another chain directly
// under the host.
#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class SaltworksRoadLink : public engine::Behaviour {
  ZOR_COMPONENT(SaltworksRoadLink)
 public:
  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  /// Lays the chain from world point `a` to world point `b`, `w` metres wide.
  void Road(const engine::Vector3& a, const engine::Vector3& b, float w);
};

}  // namespace Zor::World
