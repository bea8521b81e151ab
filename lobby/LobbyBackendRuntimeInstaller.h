#pragma once
// LobbyBackendRuntimeInstaller: assembles the lobby's backend object "LobbyBackendRuntime" (rebuilt at every lobby
// load, so its session bootstrap signs in again each time) and the persistent states the lobby keeps across
// matches. Every step reuses what is there: the installer may run several times in one lobby load.
#include <string_view>

namespace Zor::Lobby {

class LobbyBackendRuntimeInstaller {
 public:
  static constexpr std::string_view kObjectName = "LobbyBackendRuntime";

  /// False when the active scene is not "Lobby" (ignoring case). Otherwise, in this order: makes sure the persistent
  /// match room state exists; finds or creates "LobbyBackendRuntime"; gets or adds the session bootstrap (and starts
  /// its sign-in, once per bootstrap), the friends, squad and match-room clients, the profile store, the cosmetics
  /// client, the profile sync (given that store) and the squad controller (given the squad and room clients); creates
  /// a persistent "SquadLobbyState" when there is no squad state; gives true.
  static bool EnsureInstalled();
  /// Start-up hook after the first scene: EnsureInstalled.
  static void InstallAfterSceneLoad();
  /// Makes sure a match room state exists (on an object "MatchRoomState", found or created).
  static void EnsurePersistentMatchRoomState();

  LobbyBackendRuntimeInstaller() = delete;
};

}  // namespace Zor::Lobby
