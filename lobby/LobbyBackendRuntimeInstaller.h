#pragma once
// LobbyBackendRuntimeInstaller: assembles the lobby's backend object "LobbyBackendRuntime" (rebuilt at every lobby
// load) and the persistent states the lobby keeps across matches. So far the object carries the match-room client,
// the profile store and the profile sync given that store; the session bootstrap, the friends, squad and cosmetics
// clients and the squad controller come with the lobby.
#include <string_view>

namespace Zor::Lobby {

class LobbyBackendRuntimeInstaller {
 public:
  static constexpr std::string_view kObjectName = "LobbyBackendRuntime";

  /// False when the active scene is not "Lobby" (ignoring case). Otherwise makes sure the persistent match room
  /// state exists, finds or creates "LobbyBackendRuntime", gets or adds QamMatchRoomClient, SupabaseProfileStore and
  /// LobbyProfileSync (configured with that store), creates a persistent "SquadLobbyState" when there is no squad
  /// state, and gives true.
  static bool EnsureInstalled();
  /// Start-up hook: EnsureInstalled.
  static void InstallAfterSceneLoad();
  /// Makes sure a match room state exists (on an object "MatchRoomState", found or created).
  static void EnsurePersistentMatchRoomState();

  LobbyBackendRuntimeInstaller() = delete;
};

}  // namespace Zor::Lobby
