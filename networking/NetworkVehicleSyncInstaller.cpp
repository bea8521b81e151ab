/*
 * Adds a NetworkVehicleSync to vehicles while the player is signed in and in a match; Install
 * sweeps the active scene through EnsureFor, which can be called again for the same vehicle.
 */
#include "networking/NetworkVehicleSyncInstaller.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "networking/NetworkVehicleSync.h"
#include "player/SimpleVehicleController.h"

namespace Zor::Networking {

void NetworkVehicleSyncInstaller::Install() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return;
  for (Vehicles::SimpleVehicleController* vehicle : engine::FindObjectsOfType<Vehicles::SimpleVehicleController>()) {
    EnsureFor(vehicle);
  }
}

NetworkVehicleSync* NetworkVehicleSyncInstaller::EnsureFor(Vehicles::SimpleVehicleController* vehicle) {
  if (!vehicle) return nullptr;
  // Looked up before the online test, so a second call adds no duplicate and an offline caller
  // still gets a component added earlier.
  if (auto* sync = vehicle->GetComponent<NetworkVehicleSync>()) return sync;
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return nullptr;
  return vehicle->gameObject()->AddComponent<NetworkVehicleSync>().get();
}

}  // namespace Zor::Networking
