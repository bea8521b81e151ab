#pragma once
// BotAiLod: keeps far bots cheap. About once a second (checkInterval plus up to 0.2 s) it switches the brain on
// exactly when the bot is within reducedAiDistance of the viewer and the perception on exactly when within
// fullAiDistance (3D distances), for the bot's whole life; without a viewer it does nothing. Only authored bots carry
// it.
#include "bots/BotBrain.h"
#include "bots/BotPerception.h"
#include "engine/core/Engine.h"

namespace Zor::Bots {

class BotAiLod : public engine::Behaviour {
  ZOR_COMPONENT(BotAiLod)
 public:
  /// Up to this long is added to each check interval, s.
  static constexpr float kCheckJitter = 0.2f;

  void Awake() override;
  void Update() override;

  // References, taken from the own object (and the main camera) when not set.
  engine::Ref<engine::Transform> viewer;
  engine::Ref<BotBrain> brain;
  engine::Ref<BotPerception> perception;
  // Authored values.
  float fullAiDistance = 90.0f;     ///< m: perception runs at or within it
  float reducedAiDistance = 180.0f;  ///< m: the brain runs at or within it
  float checkInterval = 1.0f;        ///< s

  ZOR_FIELDS(viewer, brain, perception, fullAiDistance, reducedAiDistance, checkInterval)

 private:
  float nextCheck = 0.0f;  ///< scaled s
};

}  // namespace Zor::Bots
