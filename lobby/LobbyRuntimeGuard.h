#pragma once
// LobbyRuntimeGuard: rebuilds the lobby on every load of the "Lobby" scene. So far it makes sure the lobby's runtime
// object "LobbyRuntime" exists; resetting match state, the lobby screen, the controller, the match launcher and the
// backend object come with the lobby.
#include <string_view>

namespace Zor::Lobby {

class LobbyRuntimeGuard {
 public:
  static constexpr std::string_view kRuntimeObjectName = "LobbyRuntime";

  /// Acts only when the active scene is valid and named "Lobby" (ignoring case).
  static void EnsureInstalled();

  LobbyRuntimeGuard() = delete;
};

}  // namespace Zor::Lobby
