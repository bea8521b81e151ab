#pragma once
// MatchNetworkRuntimeInstaller: installs or completes the online runtime of a match scene: the relay transport
// ("CloudflareMatchTransport"), the session manager ("NetworkSessionManager") and, in normal play, the relay
// configuration ("MatchNetworkRuntimeConfig") that reads "match_relay_ws_url"; in local test mode the relay address
// comes from "QAM_STAGE5_RELAY_URL" instead. Idempotent: existing objects are found before any is created.
#include <string_view>

#include "match/MatchParticipant.h"

namespace Zor::Networking {

class MatchNetworkRuntimeInstaller {
 public:
  static constexpr std::string_view kTransportObjectName = "CloudflareMatchTransport";
  static constexpr std::string_view kSessionObjectName = "NetworkSessionManager";
  static constexpr std::string_view kConfigObjectName = "MatchNetworkRuntimeConfig";
  static constexpr std::string_view kRemotePlayerPath = "Network/RemotePlayer";
  static constexpr std::string_view kLocalRelayVariable = "QAM_STAGE5_RELAY_URL";
  static constexpr std::string_view kDefaultLocalRelayUrl = "ws://127.0.0.1:8765";

  /// True when the session manager was configured and the relay configuration started (or the local test address
  /// accepted); false, creating nothing, outside a signed-in "Match" scene with a match room.
  static bool EnsureInstalled();
  /// Start-up hook after the first scene: EnsureInstalled, result ignored.
  static void InstallAfterSceneLoad();
  /// The first participant of the scene whose local flag is set, or null.
  static BattleRoyale::MatchParticipant* FindLocalParticipant();

  MatchNetworkRuntimeInstaller() = delete;
};

}  // namespace Zor::Networking
