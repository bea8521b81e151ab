#pragma once
// CloudflareWebSocketTransport: the relay transport, the one INetworkTransport of a match. It holds one WebSocket
// connection to the match relay at a time. Sends leave from the main thread in call order; receives run as a chain
// of callbacks on the WebSocket worker thread, which hands every message, error and loss to the transport's own
// queue; Update drains that queue, so every event is raised on the main thread. Each connection is an object with a
// generation: an action queued by a connection that has since been replaced or closed does nothing.
//
// Local test mode ("QAM_STAGE5_LOCAL_TEST" is "1", read through engine::Environment at every use) accepts ws://
// base addresses, sends no Authorization header and writes the receive and dispatch diagnostics.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkAppearanceEvent.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkCombatInput.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkServerCombatShot.h"
#include "networking/NetworkServerCombatState.h"
#include "networking/NetworkSnapshotBatch.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkThrowableEvent.h"
#include "networking/NetworkTransportEvents.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"

namespace Zor::Networking {

class CloudflareWebSocketTransport : public engine::Behaviour, public INetworkTransport {
  ZOR_COMPONENT(CloudflareWebSocketTransport)
 public:
  using Envelope = NetworkEnvelope;
  using SnapshotBatch = NetworkSnapshotBatch;

  /// The environment variable of local test mode, on when it equals "1".
  static constexpr std::string_view kLocalTestVariable = "QAM_STAGE5_LOCAL_TEST";
  /// Largest message accepted, in bytes (exactly this many is allowed).
  static constexpr std::size_t kMaxReceiveBytes = 65536;
  /// Largest envelope sent, in UTF-8 bytes.
  static constexpr std::size_t kMaxSendBytes = 12288;
  /// The full type name written into a connect failure's log line.
  static constexpr std::string_view kFailureTypeName = "engine::WebSocketError";

  CloudflareWebSocketTransport();
  ~CloudflareWebSocketTransport() override;

  /// Normalises a base address (https -> wss, http -> ws, "/ws" appended) and accepts it when secure (or ws:// in
  /// local test mode); returns IsConfigured. A refused address logs an error and keeps the previous one.
  bool ConfigureRelayBaseUrl(std::string_view value);
  /// The accepted base starts with "wss://", or with "ws://" in local test mode (ignoring case).
  bool IsConfigured() const;
  const std::string& RelayBaseUrl() const { return relayBaseUrl_; }
  /// "QAM_STAGE5_LOCAL_TEST" equals "1" (read afresh).
  static bool IsStage5LocalTest();
  /// The connection address for a match: the base without trailing "/", "?matchId=", the escaped id and
  /// "&snapshotBatch=1&combatAuthority=1".
  std::string ConnectionUrl(std::string_view matchId) const;

  /// Largest complete message of the current connection, in bytes (written by the worker).
  int LargestReceivedMessageBytes() const;
  /// "snapshot_batch" messages of the current connection.
  int SnapshotBatchReceiveCount() const { return snapshotBatchReceiveCount_; }
  /// The relay sent "combat_rules" on the current connection.
  bool AuthoritativeCombatEnabled() const { return authoritativeCombatEnabled_; }
  /// The last "combat_state" / "bot_authority" of the current connection, or none.
  const std::optional<NetworkServerCombatState>& LastCombatState() const { return lastCombatState_; }
  const std::optional<NetworkBotAuthorityEvent>& LastBotAuthority() const { return lastBotAuthority_; }

  /// Sends under "combat_input" (the trial ruleset).
  void SendCombatInput(const NetworkCombatInput& input);
  /// Handles one received text message (main thread): parses the envelope and raises or stores by key.
  void Dispatch(std::string_view text);

  // INetworkTransport.
  bool IsConnected() const override;

  /// Closes the previous connection, clears the caches of a connection and, when configured, signed in and given a
  /// match id, opens a new one (with the bearer token unless in local test mode).
  void Connect(std::string_view matchId, std::string_view playerId) override;
  /// Detaches the current connection at once and closes it (1000 "leave") in the background; the close waits at
  /// most the WebSocket client's close time-out.
  void Disconnect() override;

  void SendSnapshot(const NetworkPlayerSnapshot& snapshot) override;
  void SendBotSnapshot(const NetworkPlayerSnapshot& snapshot) override;
  void SendFire(const NetworkFireEvent& fire) override;
  void SendDamage(const NetworkDamageEvent& damage) override;
  void SendThrowable(const NetworkThrowableEvent& throwable) override;
  void SendThrowableDetonate(const NetworkThrowableDetonateEvent& detonate) override;
  void SendBotDamage(const NetworkDamageEvent& damage) override;
  void SendZoneProbe(const NetworkZoneProbe& probe) override;
  void SendVehicle(const NetworkVehicleSnapshot& vehicle) override;
  void SendSeat(const NetworkSeatEvent& seat) override;
  void SendLootClaim(const NetworkLootClaimEvent& claim) override;
  void SendLootDrop(const NetworkLootDropEvent& drop) override;
  void SendAppearance(const NetworkAppearanceEvent& appearance) override;

  /// Drains the queue the worker fills.
  void Update() override;
  void OnDestroy() override;

  // Received records, raised on the main thread.
  engine::Event<const NetworkServerCombatState&> CombatStateReceived;
  engine::Event<const NetworkServerCombatShot&> CombatShotReceived;
  engine::Event<const std::string&> CombatRejected;
  /// The fourteen events of INetworkTransport, in its order, with their Add/Remove pairs.
  ZOR_NETWORK_TRANSPORT_EVENTS

  ZOR_FIELDS()

  struct Shared;
  struct Connection;

 private:
  void Send(std::string_view type, std::string payload);
  void ClearConnectionCaches();
  /// One step of a connection's receive loop (on the worker from the second step on): a received message queues its
  /// dispatch and asks for the next; however the loop ends, a disconnect of this connection is queued.
  static void ReceiveNext(const std::shared_ptr<Shared>& shared, const std::weak_ptr<Connection>& weak,
                          std::uint64_t generation);
  // Queued actions: each acts only while its connection is still the current one.
  void ConnectedFrom(std::uint64_t generation, const std::string& url);
  void DispatchFrom(std::uint64_t generation, const std::string& text);
  void DisconnectFrom(std::uint64_t generation);

  std::string relayBaseUrl_;
  std::shared_ptr<Shared> shared_;  // the queue and the worker-written values
  std::shared_ptr<Connection> connection_;
  std::uint64_t nextGeneration_ = 1;
  int stage5DispatchCount_ = 0;
  int snapshotBatchReceiveCount_ = 0;
  bool authoritativeCombatEnabled_ = false;
  std::optional<NetworkServerCombatState> lastCombatState_;
  std::optional<NetworkBotAuthorityEvent> lastBotAuthority_;
};

}  // namespace Zor::Networking
