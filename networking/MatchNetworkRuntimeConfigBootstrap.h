#pragma once
// MatchNetworkRuntimeConfigBootstrap: reads the game API's runtime setting "match_relay_ws_url", gives it to the relay
// transport and lets the session manager start, or switches the match to offline play when no usable address comes
// back. One read at a time; a later Configure starts a fresh read.
#include <string_view>

#include "backend/QamRuntimeSettingsClient.h"
#include "engine/core/Engine.h"

namespace Zor::Networking {

class CloudflareWebSocketTransport;
class NetworkSessionManager;

class MatchNetworkRuntimeConfigBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(MatchNetworkRuntimeConfigBootstrap)
 public:
  /// The runtime setting that holds the relay's base address.
  static constexpr std::string_view kRelaySettingKey = "match_relay_ws_url";

  /// Binds the two, makes sure the object has a runtime settings client and starts LoadRelay unless a read runs.
  void Configure(CloudflareWebSocketTransport* targetTransport, NetworkSessionManager* targetSession);
  /// The reading routine: reads the setting, then configures and starts, or falls back offline.
  engine::Routine LoadRelay();
  /// A read of the setting is in progress.
  bool IsLoading() const { return loading; }

  engine::Ref<CloudflareWebSocketTransport> transport;
  engine::Ref<NetworkSessionManager> session;
  engine::Ref<Backend::QamRuntimeSettingsClient> settings;

  ZOR_FIELDS(transport, session, settings)

 private:
  bool loading = false;
};

}  // namespace Zor::Networking
