#pragma once
// QamVorudodoGameplayRuntime: the self-contained local-player controller of an authored battlefield scene of the
// Vorudodo map. Only authored scenes carry it; no code creates it. So far it holds the three states other parts read
// (the bots' combat holds fire at a target that carries it while any of them is true): aboard the drop plane,
// parachuting, and the landing protection. Its movement, camera, weapon, drop and vehicle handling are not built
// yet, so nothing sets these states but the scene (or a test).
#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "match/ParachuteController.h"

namespace Zor::BattleRoyale {

class QamVorudodoGameplayRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamVorudodoGameplayRuntime)
  ZOR_REQUIRE(engine::CharacterController)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// Riding in the drop plane's cabin.
  bool IsAboardDropPlane() const { return aboardDropPlane; }
  /// A parachute is set and its descent is running.
  bool IsParachuting() const { return parachute && parachute->IsActive(); }
  /// The game clock is below the end of the landing protection (never before a first landing).
  bool IsSpawnProtected() const { return engine::Time::time() < spawnProtectedUntil; }

  // Authored references.
  engine::Ref<ParachuteController> parachute;
  // Run-time state.
  bool aboardDropPlane = false;
  float spawnProtectedUntil = 0.0f;  ///< game clock, s

  ZOR_FIELDS(parachute)
};

}  // namespace Zor::BattleRoyale
