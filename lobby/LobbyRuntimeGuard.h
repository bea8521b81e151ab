#pragma once
// LobbyRuntimeGuard: rebuilds the lobby on every load of the "Lobby" scene, in a fixed order: clears what the last
// match left behind (a match room state holding a match, every touch input on the bridge), makes sure the persistent
// lobby state exists, makes sure the lobby's runtime object "LobbyRuntime" exists and has the backend object
// assembled. The lobby screen, the lobby controller and the match launcher come with the lobby.
#include <string_view>

namespace Zor::Lobby {

class LobbyRuntimeGuard {
 public:
  static constexpr std::string_view kRuntimeObjectName = "LobbyRuntime";
  static constexpr std::string_view kStateObjectName = "LobbyState";

  /// Acts only when the active scene is valid and named "Lobby" (ignoring case).
  static void EnsureInstalled();
  /// Clears a match room state that holds a match and resets the touch input bridge.
  static void ResetTransientMatchState();
  /// Makes sure a LobbyState exists (on an object "LobbyState", found or created).
  static void EnsureState();

  LobbyRuntimeGuard() = delete;
};

}  // namespace Zor::Lobby
