/*
 * Builds two scene objects. The first gets the voice runtime, signalling client and settings
 * client before the coordinator, so all three are already on the object when the coordinator is
 * added; the second holds just the HUD runtime.
 */
#include "content/VoiceContent.h"

#include "backend/QamRuntimeSettingsClient.h"
#include "engine/core/Engine.h"
#include "voice/CloudflareSfuSignalingClient.h"
#include "voice/CloudflareSfuVoiceRuntime.h"
#include "voice/SquadVoiceCoordinator.h"
#include "voice/SquadVoiceHudRuntime.h"

namespace Zor::Content {

void AddMatchVoice() {
  auto* voice = engine::GameObject::Create(std::string(Voice::SquadVoiceCoordinator::ObjectName));
  voice->AddComponent<Voice::CloudflareSfuVoiceRuntime>();
  voice->AddComponent<Voice::CloudflareSfuSignalingClient>();
  voice->AddComponent<Backend::QamRuntimeSettingsClient>();
  voice->AddComponent<Voice::SquadVoiceCoordinator>();
  engine::GameObject::Create(std::string(Voice::SquadVoiceHudRuntime::ObjectName))
      ->AddComponent<Voice::SquadVoiceHudRuntime>();
}

}  // namespace Zor::Content
