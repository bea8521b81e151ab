#pragma once
// NetworkSessionManager: the online side of one match on the client. It opens the relay connection for the current
// match room once it has a transport, the local player and the remote player template; watches it every frame (the
// first connection must be seen within connectTimeoutSeconds); recovers a lost connection with growing delays; and
// switches the match to offline play for good when the relay cannot be configured or reached, stays lost beyond the
// grace time, or the sign-in or the room goes away during recovery. A loss after the match has ended is left alone.
// While connected it publishes the local player's snapshot snapshotRate times a second of game time and turns the
// snapshots of other players and relayed bots into remote players (at most kMaxRemotePlayers), which it shows firing
// and eliminates as the relay reports.
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/RemotePlayerProxy.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Networking {

struct NetworkFireEvent;
struct NetworkEliminationEvent;

class NetworkSessionManager : public engine::Behaviour {
  ZOR_COMPONENT(NetworkSessionManager)
 public:
  /// Reason of a fallback asked for with a blank reason.
  static constexpr std::string_view kDefaultFallbackReason = "online session unavailable";
  /// Remote players made at most; snapshots of further ids are ignored (with one warning).
  static constexpr int kMaxRemotePlayers = 256;
  /// Largest speed a published snapshot carries, m/s.
  static constexpr float kMaxSnapshotSpeed = 80.0f;

  /// Takes each argument that is present into its field, wires the missing references and tries to start.
  void ConfigureRuntime(engine::Component* transportSource, engine::Transform* player,
                        const engine::TemplateRef& remoteTemplate);
  /// Wires the missing references and tries to start again (after the relay address was accepted).
  void RetryStartOnlineSession();
  /// Wires the missing references and switches to offline play with `reason` (blank: kDefaultFallbackReason).
  void FallbackOffline(std::string_view reason);

  /// The delay before reconnect attempt `attempt`: min(M, B x 2^(max(attempt, 1) - 1)) with B = max(baseDelay, 0.25)
  /// and M = max(maxDelay, B).
  static float CalculateReconnectDelay(int attempt, float baseDelay, float maxDelay);
  /// A loss of `disconnectedSeconds` is beyond the grace time (which is at least 3 s).
  static bool ShouldFallbackAfterDisconnect(float disconnectedSeconds, float graceSeconds);

  /// The session has started (Connect was called).
  bool IsStarted() const { return started; }
  /// The match has been switched to offline play.
  bool HasFallenBackOffline() const { return fellBackOffline; }
  /// A lost connection is being re-established.
  bool IsReconnecting() const { return reconnecting; }
  /// Reconnect attempts since the loss.
  int ReconnectAttempts() const { return reconnectAttempts; }
  /// The transport in use, or null.
  INetworkTransport* Transport() const { return transport.get(); }
  /// The remote players made here, by player id (destroyed ones included until cleared).
  const std::map<std::string, engine::Ref<RemotePlayerProxy>>& RemotePlayers() const { return remotes; }

  /// A snapshot of another player or relayed bot: creates its remote player on first sight, then applies it.
  void HandleSnapshot(const NetworkPlayerSnapshot& snapshot);
  /// A shot of a known remote player: its animation driver shows it.
  void HandleRemoteFire(const NetworkFireEvent& fire);
  /// The relay's elimination of a known live remote player.
  void HandleElimination(const NetworkEliminationEvent& elimination);

  /// Wires the references.
  void Awake() override;
  /// Tries to start.
  void Start() override;
  /// The connection watch, recovery and the snapshot.
  void Update() override;
  /// Removes the handlers, disconnects and destroys the remote players.
  void OnDestroy() override;

  // Set in a scene or by the network installer.
  engine::Ref<engine::Component> transportBehaviour;  ///< the component implementing INetworkTransport
  engine::Ref<engine::Transform> localPlayer;         ///< root of the local participant
  engine::Ref<Player::PlayerVitals> localVitals;
  engine::Ref<Player::ThirdPersonMotor> localMotor;
  engine::Ref<Inventory::PlayerInventory> localInventory;
  engine::Ref<Player::PlayerKnockState> localKnockState;
  engine::Ref<Vehicles::StarterVehicleInput> localVehicleInput;
  engine::Ref<BattleRoyale::DropPlanePassenger> planePassenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::TemplateRef remotePlayerTemplate;  ///< template of a remote player
  float snapshotRate = 12.0f;                ///< snapshots per second (at least 1)
  float connectTimeoutSeconds = 10.0f;       ///< time allowed for the first connection (at least 3)
  float reconnectGraceSeconds = 15.0f;       ///< time allowed to recover a lost connection (at least 3)
  float reconnectBaseDelay = 1.0f;           ///< first delay between reconnect attempts (at least 0.25)
  float reconnectMaxDelay = 5.0f;            ///< largest delay between reconnect attempts (at least 1)

  ZOR_FIELDS(transportBehaviour, localPlayer, localVitals, localMotor, localInventory, localKnockState,
             localVehicleInput, planePassenger, parachute, remotePlayerTemplate, snapshotRate, connectTimeoutSeconds,
             reconnectGraceSeconds, reconnectBaseDelay, reconnectMaxDelay)

 private:
  void Wire();
  void TryStartOnlineSession();
  void FallBackToOffline(std::string_view reason);
  void EnsureOfflineOpponent();
  void ResetReconnectState();
  /// The recovery step; true when it fell back offline.
  bool HandleReconnect();
  void SendLocalSnapshot();
  int ResolveActionFlags() const;
  int ResolveDropState() const;
  void Subscribe();
  void Unsubscribe();
  void ClearRemotePlayers();
  static bool IsLocalOrBlank(std::string_view playerId);

  engine::Ref<INetworkTransport> transport;
  engine::Ref<INetworkTransport> subscribedTransport;
  engine::EventToken snapshotToken{};
  engine::EventToken fireToken{};
  engine::EventToken eliminationToken{};
  std::map<std::string, engine::Ref<RemotePlayerProxy>> remotes;
  float nextSnapshotTime = 0.0f;
  float connectStartedAt = 0.0f;
  bool started = false;
  bool connectionObserved = false;
  bool fellBackOffline = false;
  engine::Vector3 lastSnapshotPosition;
  float lastSnapshotSampleTime = -1.0f;
  bool snapshotMotionInitialized = false;
  bool reconnecting = false;
  float disconnectObservedAt = -1.0f;
  float nextReconnectAt = -1.0f;
  int reconnectAttempts = 0;
  bool warnedRemoteLimit = false;
};

}  // namespace Zor::Networking
