/*
 * Saves a start position and a random phase, then spins and bobs the model from them.
 */
#include "player/authored/QamLootVisualRuntime.h"

#include <cmath>

#include "engine/core/Random.h"

namespace Zor::BattleRoyale {

void QamLootVisualRuntime::Start() {
  basePosition_ = transform()->position();
  phase_ = engine::Random::Range(0.0f, 6.28318f);
}

void QamLootVisualRuntime::Update() {
  transform()->Rotate(engine::Vector3::up(), rotateSpeed * engine::Time::deltaTime(), engine::Space::World);
  // Offsets the saved position, so errors do not add up, but outside moves are overwritten.
  transform()->SetPosition(basePosition_ +
                           engine::Vector3::up() * (bobHeight * std::sin(engine::Time::time() * bobSpeed + phase_)));
}

}  // namespace Zor::BattleRoyale
