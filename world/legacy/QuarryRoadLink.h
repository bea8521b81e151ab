#pragma once
// QuarryRoadLink: a legacy road link of 12 segments "QuarryRoad" that bulges 10 m towards +x.
// It does nothing when it starts and nothing in the game calls its build; every call adds another chain directly
// under the host.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class QuarryRoadLink : public engine::Behaviour {
  ZOR_COMPONENT(QuarryRoadLink)
 public:
  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  /// Lays the chain from world point `a` to world point `b`, `width` metres wide.
  void Build(const engine::Vector3& a, const engine::Vector3& b, float width);

  static std::shared_ptr<engine::Material> Mat(const engine::Color& c);
};

}  // namespace Zor::World
