#pragma once
// LobbyRuntimeGuard: rebuilds the lobby on every load of the "Lobby" scene, in a fixed order: clears what the last
// match left behind (a match room state holding a match, every touch input on the bridge), makes sure the persistent
// lobby state exists, switches off the legacy lobby artwork, builds the lobby screen, makes sure the lobby's runtime
// object "LobbyRuntime" carries the lobby controller and the match launcher, and has the backend object assembled.
// Every step is idempotent; outside the lobby scene it does nothing.
#include <string_view>

namespace Zor::Lobby {

class LobbyRuntimeGuard {
 public:
  static constexpr std::string_view kRuntimeObjectName = "LobbyRuntime";
  static constexpr std::string_view kStateObjectName = "LobbyState";
  static constexpr std::string_view kLegacyArtworkName = "ZOR_FIXED_LOBBY_ART";

  /// Start-up hook after the first scene: EnsureInstalled.
  static void EnsureAfterInitialSceneLoad();
  /// Acts only when the active scene is valid and named "Lobby" (ignoring case). A screen that could not be built
  /// logs "ZOR lobby UI recovery failed: ProductionLobbyCanvas was not created." and the rest still runs.
  static void EnsureInstalled();
  /// Clears a match room state that holds a match and resets the touch input bridge.
  static void ResetTransientMatchState();
  /// Makes sure a LobbyState exists (on an object "LobbyState", found or created).
  static void EnsureState();
  /// Switches off the sprite renderer of "ZOR_FIXED_LOBBY_ART" when that object exists (the object stays).
  static void DisableLegacyLobbyArtwork();

  LobbyRuntimeGuard() = delete;
};

}  // namespace Zor::Lobby
