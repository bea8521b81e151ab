/*
 * Creates the voice HUD only where the coordinator's own gate lets voice start, and leaves an
 * existing HUD alone, so repeated calls add nothing.
 */
#include "voice/SquadVoiceHudInstaller.h"

#include "engine/core/Engine.h"
#include "voice/SquadVoiceCoordinator.h"
#include "voice/SquadVoiceHudRuntime.h"

namespace Zor::Voice {

void SquadVoiceHudInstaller::Install() {
  if (!SquadVoiceCoordinator::CanStart()) return;
  if (engine::FindObjectOfType<SquadVoiceHudRuntime>(true)) return;
  engine::GameObject::Create(std::string(SquadVoiceHudRuntime::ObjectName))->AddComponent<SquadVoiceHudRuntime>();
}

}  // namespace Zor::Voice
