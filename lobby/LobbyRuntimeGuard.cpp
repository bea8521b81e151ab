/*
 * Prepares an active Lobby scene for use: it drops what a past match left behind, makes sure that
 * a lobby state exists, hides the old artwork and adds the UI, controller, launcher and backend
 * parts. The state, controller and launcher are looked up before they are created, so a repeated
 * call does not duplicate them. The state comes first because the controller and launcher work
 * through it.
 */
#include "lobby/LobbyRuntimeGuard.h"

#include <string>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/text/Text.h"
#include "lobby/LobbyBackendRuntimeInstaller.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyMatchLauncher.h"
#include "lobby/ProductionLobbyUiInstaller.h"
#include "player/MobileInputBridge.h"

namespace Zor::Lobby {

void LobbyRuntimeGuard::EnsureAfterInitialSceneLoad() { EnsureInstalled(); }

void LobbyRuntimeGuard::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  // In other scenes nothing is touched, so a running match keeps its room and input.
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Lobby")) return;
  // Runs on each call in the Lobby, so a room stored there is dropped when the guard runs again.
  ResetTransientMatchState();
  EnsureState();
  DisableLegacyLobbyArtwork();
  if (!ProductionLobbyUiInstaller::EnsureInstalled()) {
    // A missing canvas is logged and the installation goes on, so the controller and launcher are
    // still added.
    engine::Log::Error("ZOR lobby UI recovery failed: ProductionLobbyCanvas was not created.");
  }
  engine::GameObject* runtime = engine::GameObject::Find(kRuntimeObjectName);
  if (!runtime) runtime = engine::GameObject::Create(std::string(kRuntimeObjectName));
  // Each component is tested on its own, so an object that already has one of them gets just the
  // other.
  if (!runtime->GetComponent<LobbyController>()) runtime->AddComponent<LobbyController>();
  if (!runtime->GetComponent<LobbyMatchLauncher>()) runtime->AddComponent<LobbyMatchLauncher>();
  LobbyBackendRuntimeInstaller::EnsureInstalled();
}

void LobbyRuntimeGuard::ResetTransientMatchState() {
  if (auto state = Backend::MatchRoomState::Instance(); state && Backend::MatchRoomState::HasMatch()) state->Clear();
  if (auto bridge = Input::MobileInputBridge::Instance()) bridge->ResetAll();
}

void LobbyRuntimeGuard::EnsureState() {
  // An instance on an object of any name is enough; the fixed name matters only when there is
  // none.
  if (LobbyState::Instance()) return;
  engine::GameObject* host = engine::GameObject::Find(kStateObjectName);
  if (!host) host = engine::GameObject::Create(std::string(kStateObjectName));
  if (!host->GetComponent<LobbyState>()) host->AddComponent<LobbyState>();
}

void LobbyRuntimeGuard::DisableLegacyLobbyArtwork() {
  engine::GameObject* art = engine::GameObject::Find(kLegacyArtworkName);
  if (!art) return;
  // Only the renderer is switched off; the object and its other components stay.
  if (auto* sprite = art->GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(false);
}

}  // namespace Zor::Lobby
