#pragma once
// MobileWorldOptimizer: Keeps the match scene cheap on phones by switching distant static renderers and colliders off.
// So far it only marks that the scene has its optimizer; the culling comes with the world optimizer.
#include "engine/core/Engine.h"

namespace Zor::World {

class MobileWorldOptimizer : public engine::Behaviour {
  ZOR_COMPONENT(MobileWorldOptimizer)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::World
