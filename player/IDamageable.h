#pragma once
// IDamageable: the one damage entry point of anything that can be hurt; weapons, grenades and bots call it without
// knowing what the target is.
#include "engine/math/Vector3.h"

namespace engine {
class GameObject;
}

namespace Zor::Combat {

class IDamageable {
 public:
  virtual ~IDamageable() = default;
  /// Deals `amount` at world `point` with surface `normal`; `source` is the object that dealt it (may be null).
  virtual void ApplyDamage(float amount, const engine::Vector3& point, const engine::Vector3& normal,
                           engine::GameObject* source) = 0;
};

}  // namespace Zor::Combat
