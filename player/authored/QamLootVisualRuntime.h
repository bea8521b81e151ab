#pragma once
// QamLootVisualRuntime: makes a loot model of the authored battlefield spin about the world's vertical axis and bob
// around the position it had on its first frame, each model on its own random phase.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::BattleRoyale {

class QamLootVisualRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamLootVisualRuntime)
 public:
  float Phase() const { return phase_; }

  void Start() override;
  void Update() override;

  float rotateSpeed = 24.0f;  ///< degrees per second
  float bobHeight = 0.08f;    ///< m
  float bobSpeed = 2.2f;      ///< radians per second

  ZOR_FIELDS(rotateSpeed, bobHeight, bobSpeed)

 private:
  engine::Vector3 basePosition_;
  float phase_ = 0.0f;
};

}  // namespace Zor::BattleRoyale
