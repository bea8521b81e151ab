#pragma once
// NetworkSessionManager: the online side of one match on the client. It opens the relay connection for the current
// match room once it has a transport, the local player and the remote player template, and switches the match to
// offline play (for good) when the relay cannot be configured. So far it wires itself, runs the start checks and
// connects, and falls back offline; watching the connection, reconnecting, publishing the local player and showing
// remote players come with the online session.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "networking/INetworkTransport.h"

namespace Zor::Networking {

class NetworkSessionManager : public engine::Behaviour {
  ZOR_COMPONENT(NetworkSessionManager)
 public:
  /// Reason of a fallback asked for with a blank reason.
  static constexpr std::string_view kDefaultFallbackReason = "online session unavailable";

  /// Takes each argument that is present into its field, wires the missing references and tries to start.
  void ConfigureRuntime(engine::Component* transportSource, engine::Transform* player,
                        const engine::TemplateRef& remoteTemplate);
  /// Wires the missing references and tries to start again (after the relay address was accepted).
  void RetryStartOnlineSession();
  /// Wires the missing references and switches to offline play with `reason` (blank: kDefaultFallbackReason).
  void FallbackOffline(std::string_view reason);

  /// The session has started (Connect was called).
  bool IsStarted() const { return started; }
  /// The match has been switched to offline play.
  bool HasFallenBackOffline() const { return fellBackOffline; }
  /// The transport in use, or null.
  INetworkTransport* Transport() const { return transport.get(); }

  /// Wires the references.
  void Awake() override;
  /// Tries to start.
  void Start() override;

  // Set in a scene or by the network installer.
  engine::Ref<engine::Component> transportBehaviour;  ///< the component implementing INetworkTransport
  engine::Ref<engine::Transform> localPlayer;         ///< root of the local participant
  engine::TemplateRef remotePlayerTemplate;           ///< template of a remote player
  float snapshotRate = 12.0f;                         ///< snapshots per second (at least 1)
  float connectTimeoutSeconds = 10.0f;                ///< time allowed for the first connection (at least 3)
  float reconnectGraceSeconds = 15.0f;                ///< time allowed to recover a lost connection (at least 3)
  float reconnectBaseDelay = 1.0f;                    ///< first delay between reconnect attempts (at least 0.25)
  float reconnectMaxDelay = 5.0f;                     ///< largest delay between reconnect attempts (at least 1)

  ZOR_FIELDS(transportBehaviour, localPlayer, remotePlayerTemplate, snapshotRate, connectTimeoutSeconds,
             reconnectGraceSeconds, reconnectBaseDelay, reconnectMaxDelay)

 private:
  void Wire();
  void TryStartOnlineSession();
  void FallBackToOffline(std::string_view reason);
  void EnsureOfflineOpponent();
  void ResetReconnectState();

  engine::Ref<INetworkTransport> transport;
  float connectStartedAt = 0.0f;
  bool started = false;
  bool connectionObserved = false;
  bool fellBackOffline = false;
  float lastSnapshotSampleTime = -1.0f;
  bool snapshotMotionInitialized = false;
  bool reconnecting = false;
  float disconnectObservedAt = -1.0f;
  float nextReconnectAt = -1.0f;
  int reconnectAttempts = 0;
};

}  // namespace Zor::Networking
