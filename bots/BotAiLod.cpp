/*
 * Gates a bot's brain and perception by distance to the viewer. The two limits are tested
 * separately: with the default values, a bot 120 m away thinks but does not perceive.
 */
#include "bots/BotAiLod.h"

#include "bots/BotBrain.h"
#include "bots/BotPerception.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"

namespace Zor::Bots {

void BotAiLod::Awake() {
  if (!brain) brain = GetComponent<BotBrain>();
  if (!perception) perception = GetComponent<BotPerception>();
  if (!viewer) {
    if (engine::Camera* camera = engine::Camera::main()) viewer = camera->transform();
  }
}

void BotAiLod::Update() {
  const float now = engine::Time::time();
  if (now < nextCheck) return;
  // Set before the viewer test, so a bot without a viewer also waits out the interval.
  nextCheck = now + checkInterval + engine::Random::Range(0.0f, kCheckJitter);
  const engine::Transform* from = viewer.get();
  if (!from) return;
  const float d = engine::Vector3::Distance(transform()->position(), from->position());
  if (brain) brain->SetEnabled(d <= reducedAiDistance);
  if (perception) perception->SetEnabled(d <= fullAiDistance);
}

}  // namespace Zor::Bots
