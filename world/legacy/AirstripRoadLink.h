#pragma once
// AirstripRoadLink: a legacy road link of 13 segments "AirstripRoad" that bulges 8 m towards +z.
// It does nothing when it starts and nothing in the game calls its build; every call adds another chain directly
// under the host.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class AirstripRoadLink : public engine::Behaviour {
  ZOR_COMPONENT(AirstripRoadLink)
 public:
  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  /// Lays the chain from world point `a` to world point `b`, `w` metres wide.
  void Road(const engine::Vector3& a, const engine::Vector3& b, float w);

  static std::shared_ptr<engine::Material> Mat(const engine::Color& c);
};

}  // namespace Zor::World
