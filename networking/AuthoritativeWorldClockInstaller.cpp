/*
 * Runs a chain of checks and creates the world clock's object only when all of them pass;
 * otherwise the scene stays as it was.
 */
#include "networking/AuthoritativeWorldClockInstaller.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "networking/AuthoritativeWorldClockSync.h"

namespace Zor::Networking {

void AuthoritativeWorldClockInstaller::Install() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  if (!Backend::MatchRoomState::HasMatch() || !Backend::SupabaseSession::IsSignedIn()) return;
  // An existing clock ends the call, so running the hook twice still leaves one.
  if (engine::FindObjectOfType<AuthoritativeWorldClockSync>()) return;
  engine::GameObject::Create(AuthoritativeWorldClockSync::kObjectName)->AddComponent<AuthoritativeWorldClockSync>();
}

}  // namespace Zor::Networking
