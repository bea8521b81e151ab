/*
 * Puts the lobby's backend components on one shared object and wires those that depend on each
 * other. EnsureInstalled does nothing outside the lobby scene. Inside it, each piece is looked up
 * before it is created, so calling it again fills gaps instead of adding duplicates. The match
 * room and squad states get objects of their own, apart from that host.
 */
#include "lobby/LobbyBackendRuntimeInstaller.h"

#include <string>

#include "backend/LobbyProfileSync.h"
#include "backend/MatchRoomState.h"
#include "backend/QamFriendsClient.h"
#include "backend/QamGameSessionBootstrap.h"
#include "backend/QamMatchRoomClient.h"
#include "backend/QamSquadClient.h"
#include "backend/SquadLobbyState.h"
#include "backend/SupabaseCosmeticsClient.h"
#include "backend/SupabaseProfileStore.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "lobby/SquadLobbyController.h"

namespace Zor::Lobby {
namespace {

// Returns the component already on `go`, or adds one, which is what makes repeated installs
// harmless to existing components.
template <class T>
T* GetOrAdd(engine::GameObject* go) {
  if (T* existing = go->GetComponent<T>()) return existing;
  return go->AddComponent<T>().get();
}

}  // namespace

bool LobbyBackendRuntimeInstaller::EnsureInstalled() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) return false;
  EnsurePersistentMatchRoomState();
  engine::GameObject* host = engine::GameObject::Find(kObjectName);
  if (!host) host = engine::GameObject::Create(std::string(kObjectName));
  if (auto* bootstrap = GetOrAdd<Backend::QamGameSessionBootstrap>(host)) bootstrap->EnsureStarted();
  GetOrAdd<Backend::QamFriendsClient>(host);
  auto* squads = GetOrAdd<Backend::QamSquadClient>(host);
  auto* rooms = GetOrAdd<Backend::QamMatchRoomClient>(host);
  // The store is fetched before the profile sync because the sync is configured with it; likewise
  // the squad and room clients come before the controller that receives them.
  auto* store = GetOrAdd<Backend::SupabaseProfileStore>(host);
  GetOrAdd<Backend::SupabaseCosmeticsClient>(host);
  if (auto* sync = GetOrAdd<Backend::LobbyProfileSync>(host)) sync->ConfigureRuntime(store);
  if (auto* controller = GetOrAdd<SquadLobbyController>(host)) controller->ConfigureRuntime(squads, rooms);
  if (!SquadLobbyState::Instance()) {
    engine::GameObject::Create(std::string(SquadLobbyState::ObjectName))->AddComponent<SquadLobbyState>();
  }
  return true;
}

void LobbyBackendRuntimeInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

void LobbyBackendRuntimeInstaller::EnsurePersistentMatchRoomState() {
  if (Backend::MatchRoomState::Instance()) return;
  // With no instance registered, an object of that name may still exist, so it is reused and given
  // the component only if it lacks one.
  engine::GameObject* host = engine::GameObject::Find(Backend::MatchRoomState::ObjectName);
  if (!host) host = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName));
  if (!host->GetComponent<Backend::MatchRoomState>()) host->AddComponent<Backend::MatchRoomState>();
}

}  // namespace Zor::Lobby
