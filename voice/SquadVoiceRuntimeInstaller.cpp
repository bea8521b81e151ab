/*
 * Creates the voice coordinator if the gate is open and none exists, so a second call leaves a
 * running one alone.
 */
#include "voice/SquadVoiceRuntimeInstaller.h"

#include "engine/core/Engine.h"
#include "voice/SquadVoiceCoordinator.h"

namespace Zor::Voice {

void SquadVoiceRuntimeInstaller::Install() {
  if (!SquadVoiceCoordinator::CanStart()) return;
  if (engine::FindObjectOfType<SquadVoiceCoordinator>(true)) return;
  engine::GameObject::Create(std::string(SquadVoiceCoordinator::ObjectName))->AddComponent<SquadVoiceCoordinator>();
}

}  // namespace Zor::Voice
