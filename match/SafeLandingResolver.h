#pragma once
// SafeLandingResolver: a component an authored scene may carry; it moves its object to a safe point that the safe
// spawn resolver finds near a desired position. No code creates it or calls it.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::BattleRoyale {

class SafeLandingResolver : public engine::Behaviour {
  ZOR_COMPONENT(SafeLandingResolver)
 public:
  /// Moves the object to the safe point near `desiredWorldPosition` (the character controller switched off for the
  /// move and restored after); false, with nothing moved, without a resolver or a safe point.
  bool ResolveLanding(const engine::Vector3& desiredWorldPosition);

  void Awake() override;

  engine::Ref<World::SafeSpawnResolver> resolver;
  engine::Ref<engine::CharacterController> controller;

  ZOR_FIELDS(resolver, controller)
};

}  // namespace Zor::BattleRoyale
