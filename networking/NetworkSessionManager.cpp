/*
 * Runs the online session as a state machine: waiting to start, connecting, connected,
 * reconnecting, or offline. Wire fills missing references, TryStartOnlineSession checks the
 * preconditions and calls Connect, and Update then moves between the states and sends snapshots
 * when due. The handlers registered by Subscribe turn relay events into changes of the remote
 * player map. Starting may be requested repeatedly, because started and fellBackOffline turn
 * further requests into no-ops, and nothing here clears fellBackOffline once it is set.
 */
#include "networking/NetworkSessionManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "engine/math/Mathf.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkTime.h"
#include "networking/RemoteFootstepAudio.h"
#include "networking/RemotePlayerAnimationDriver.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/wire/NetworkWireCodec.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Networking {

namespace {

constexpr const char* kOfflineSpawnerName = "RuntimeOfflineBotSpawner";
constexpr const char* kOfflineSpawnName = "RuntimeOfflineBotSpawn";
// These floors keep a zero or negative scene setting from causing an immediate fallback or an
// attempt on every frame.
constexpr float kMinimumGraceSeconds = 3.0f;
constexpr float kMinimumConnectTimeout = 3.0f;
constexpr float kMinimumBaseDelay = 0.25f;
// A gap of 5 ms or less yields no velocity, which also rules out dividing by zero.
constexpr float kMinimumSampleInterval = 0.005f;

// Prefers the registered instance and searches the scene only without one. The result can be null,
// so callers test it.
BattleRoyale::MatchManager* CurrentMatchManager() {
  engine::Ref<BattleRoyale::MatchManager> manager = BattleRoyale::MatchManager::Instance();
  return manager ? manager.get() : engine::FindObjectOfType<BattleRoyale::MatchManager>();
}

/// The component of type T on `owner`, added when missing.
template <class T>
T* GetOrAdd(engine::GameObject* owner) {
  if (auto* existing = owner->GetComponent<T>()) return existing;
  return owner->AddComponent<T>().get();
}

}  // namespace

// ---- configuration ----

void NetworkSessionManager::ConfigureRuntime(engine::Component* transportSource, engine::Transform* player,
                                             const engine::TemplateRef& remoteTemplate) {
  if (transportSource) transportBehaviour = transportSource;
  if (player) localPlayer = player;
  if (remoteTemplate) remotePlayerTemplate = remoteTemplate;
  // Must follow the assignments above, since the transport is derived from transportBehaviour and
  // the player components from localPlayer.
  Wire();
  TryStartOnlineSession();
}

void NetworkSessionManager::RetryStartOnlineSession() {
  Wire();
  TryStartOnlineSession();
}

void NetworkSessionManager::FallbackOffline(std::string_view reason) {
  // Wiring first lets a fallback requested early still find the transport to disconnect and the
  // player to place an opponent near.
  Wire();
  FallBackToOffline(engine::IsBlank(reason) ? kDefaultFallbackReason : reason);
}

// With a base of 1 s and a maximum of 5 s, attempts 1 to 4 give 1, 2, 4 and 5 s; the uncapped
// fourth would be 8.
float NetworkSessionManager::CalculateReconnectDelay(int attempt, float baseDelay, float maxDelay) {
  const float base = std::max(baseDelay, kMinimumBaseDelay);
  // A maximum below the base is raised to it, which makes the delay constant.
  const float most = std::max(maxDelay, base);
  const int exponent = std::max(attempt, 1) - 1;
  // Past 2^30 every delay is the maximum anyway.
  const float grown = exponent >= 30 ? most : base * static_cast<float>(1 << exponent);
  return std::min(most, grown);
}

bool NetworkSessionManager::ShouldFallbackAfterDisconnect(float disconnectedSeconds, float graceSeconds) {
  return disconnectedSeconds >= std::max(graceSeconds, kMinimumGraceSeconds);
}

void NetworkSessionManager::Awake() { Wire(); }

void NetworkSessionManager::Start() { TryStartOnlineSession(); }

void NetworkSessionManager::Wire() {
  // An assigned component wins. When it is null or no transport, the cast gives null and the scene
  // is searched instead; if that finds nothing either, the previous transport stays.
  if (auto* own = dynamic_cast<INetworkTransport*>(transportBehaviour.get())) {
    transport = own;
  } else if (auto* found = engine::FindObjectOfType<INetworkTransport>()) {
    transport = found;
    transportBehaviour = dynamic_cast<engine::Component*>(found);
  }
  if (!localPlayer) {
    for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (participant->IsLocalPlayer()) {
        localPlayer = participant->transform();
        break;
      }
    }
  }
  engine::Transform* player = localPlayer.get();
  if (!player) return;
  // Only empty references are filled, so those set in a scene survive. Any of them may remain
  // null, and the snapshot code then uses defaults.
  if (!localVitals) localVitals = player->GetComponent<Player::PlayerVitals>();
  if (!localMotor) localMotor = player->GetComponent<Player::ThirdPersonMotor>();
  if (!localInventory) localInventory = player->GetComponent<Inventory::PlayerInventory>();
  if (!localKnockState) localKnockState = player->GetComponent<Player::PlayerKnockState>();
  if (!localVehicleInput) localVehicleInput = player->GetComponent<Vehicles::StarterVehicleInput>();
  if (!planePassenger) planePassenger = player->GetComponent<BattleRoyale::DropPlanePassenger>();
  if (!parachute) parachute = player->GetComponent<BattleRoyale::ParachuteController>();
}

void NetworkSessionManager::ResetReconnectState() {
  reconnecting = false;
  reconnectAttempts = 0;
  disconnectObservedAt = -1.0f;
  nextReconnectAt = -1.0f;
}

// ---- start ----

void NetworkSessionManager::TryStartOnlineSession() {
  // The checks below only log and return, leaving started false, so a later call can try again
  // once the missing piece exists.
  if (started || fellBackOffline) return;
  INetworkTransport* relay = transport.get();
  if (!relay) {
    engine::Log::Error("ZOR Network: no INetworkTransport found in Match scene.", this);
    return;
  }
  if (!localPlayer) {
    engine::Log::Error("ZOR Network: no local MatchParticipant found in Match scene.", this);
    return;
  }
  if (!Backend::SupabaseSession::IsSignedIn()) {
    engine::Log::Warning("ZOR Network: Supabase session is not signed in; online session will not start.", this);
    return;
  }
  if (!Backend::MatchRoomState::HasMatch()) {
    engine::Log::Warning("ZOR Network: no active MatchRoomState; online session will not start.", this);
    return;
  }
  // Only the Cloudflare transport needs this check. Missing configuration is treated as waiting,
  // not as failure, and RetryStartOnlineSession can resume from here.
  if (auto* cloudflare = dynamic_cast<CloudflareWebSocketTransport*>(relay); cloudflare && !cloudflare->IsConfigured()) {
    engine::Log::Info("ZOR Network: waiting for Cloudflare relay runtime configuration.", this);
    return;
  }
  if (!remotePlayerTemplate) {
    engine::Log::Error("ZOR Network: the production remote player template is required; online session will not start.",
                       this);
    return;
  }
  // Forgets any earlier motion sample, so the first snapshot of the session carries zero velocity.
  snapshotMotionInitialized = false;
  lastSnapshotSampleTime = -1.0f;
  ResetReconnectState();
  // The state and the handlers are in place before Connect, so an event raised during that call
  // already meets a started session.
  started = true;
  connectionObserved = false;
  connectStartedAt = engine::Time::unscaledTime();
  Subscribe();
  relay->Connect(Backend::MatchRoomState::MatchId(), Backend::SupabaseSession::UserId());
}

void NetworkSessionManager::Subscribe() {
  // Removing old handlers first keeps a repeated call from registering them twice.
  Unsubscribe();
  INetworkTransport* relay = transport.get();
  if (!relay) return;
  snapshotToken = relay->AddSnapshotReceived([this](const NetworkPlayerSnapshot& s) { HandleSnapshot(s); });
  fireToken = relay->AddFireReceived([this](const NetworkFireEvent& f) { HandleRemoteFire(f); });
  eliminationToken =
      relay->AddEliminationReceived([this](const NetworkEliminationEvent& e) { HandleElimination(e); });
  // The tokens belong to this transport. Wire may later replace the transport field, so removal
  // goes through this separate reference.
  subscribedTransport = relay;
}

void NetworkSessionManager::Unsubscribe() {
  INetworkTransport* relay = subscribedTransport.get();
  // Cleared before the removals, so a second call finds null and does nothing.
  subscribedTransport = nullptr;
  if (!relay) return;
  relay->RemoveSnapshotReceived(snapshotToken);
  relay->RemoveFireReceived(fireToken);
  relay->RemoveEliminationReceived(eliminationToken);
}

// ---- every frame ----

void NetworkSessionManager::Update() {
  INetworkTransport* relay = transport.get();
  const float now = engine::Time::unscaledTime();
  // Until the first connection is seen only the connect timeout applies; the grace time and
  // retries below are for a connection that once existed.
  if (started && !connectionObserved) {
    if (relay && relay->IsConnected()) {
      connectionObserved = true;
      ResetReconnectState();
      engine::Log::Info("ZOR Network: match relay connected.", this);
    } else if (now - connectStartedAt >= std::max(connectTimeoutSeconds, kMinimumConnectTimeout)) {
      FallBackToOffline("match relay connection timed out");
      return;
    }
  } else if (started && connectionObserved) {
    if (!relay || !relay->IsConnected()) {
      if (HandleReconnect()) return;
    } else if (reconnecting) {
      // A velocity computed across the outage would mix old and new positions, so the motion
      // sample is dropped. Setting nextSnapshotTime to 0 makes a snapshot due in this same frame.
      snapshotMotionInitialized = false;
      lastSnapshotSampleTime = -1.0f;
      ResetReconnectState();
      nextSnapshotTime = 0.0f;
      engine::Log::Info("ZOR Network: match relay reconnected.", this);
    }
  }
  relay = transport.get();
  // Sending is paced by game time while the connection timers use unscaled time, so slowing the
  // game slows the snapshots but not the timeouts.
  if (relay && relay->IsConnected() && localPlayer && engine::Time::time() >= nextSnapshotTime) SendLocalSnapshot();
}

bool NetworkSessionManager::HandleReconnect() {
  INetworkTransport* relay = transport.get();
  if (!relay || fellBackOffline) return false;
  // Clearing the state also ends a recovery that was already running when the match finished, so
  // neither a retry nor a fallback follows.
  if (BattleRoyale::MatchManager* manager = CurrentMatchManager(); manager && manager->MatchEnded()) {
    ResetReconnectState();
    return false;
  }
  const float now = engine::Time::unscaledTime();
  // Runs once per loss. disconnectObservedAt stays fixed afterwards, so failed attempts do not
  // extend the grace time, and nextReconnectAt = now allows the first attempt in this frame.
  if (!reconnecting) {
    reconnecting = true;
    disconnectObservedAt = now;
    nextReconnectAt = now;
    reconnectAttempts = 0;
    engine::Log::Warning("ZOR Network: relay connection lost; attempting recovery.", this);
  }
  if (ShouldFallbackAfterDisconnect(std::max(now - disconnectObservedAt, 0.0f), reconnectGraceSeconds)) {
    FallBackToOffline("match relay disconnected beyond reconnect grace");
    return true;
  }
  // Connect needs the ids of both the user and the match, so recovery is pointless once either is
  // gone.
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) {
    FallBackToOffline("online match state unavailable during reconnect");
    return true;
  }
  if (now < nextReconnectAt) return false;
  ++reconnectAttempts;
  relay->Connect(Backend::MatchRoomState::MatchId(), Backend::SupabaseSession::UserId());
  // With the default settings attempts fall about 0, 1, 3, 7 and 12 s after the loss; the next
  // would come at 17 s, beyond the 15 s grace time.
  nextReconnectAt = now + CalculateReconnectDelay(reconnectAttempts, reconnectBaseDelay, reconnectMaxDelay);
  return false;
}

// ---- the local player's snapshot ----

void NetworkSessionManager::SendLocalSnapshot() {
  // Scheduled from the current time, so a late frame is not made up for by a burst. A rate of 12
  // gives about 0.083 s, and the floor of 1 prevents division by zero.
  nextSnapshotTime = engine::Time::time() + 1.0f / std::max(snapshotRate, 1.0f);
  engine::Transform* player = localPlayer.get();
  const float now = engine::Time::unscaledTime();
  const engine::Vector3 position = player->position();
  engine::Vector3 velocity = engine::Vector3::zero();
  const float elapsed = now - lastSnapshotSampleTime;
  // Velocity is measured from the actual displacement, so it covers movement by any cause,
  // including a vehicle or a parachute.
  if (snapshotMotionInitialized && elapsed > kMinimumSampleInterval)
    velocity = (position - lastSnapshotPosition) / elapsed;
  // Scaling the whole vector keeps its direction: 20 m in 0.1 s is 200 m/s, multiplied by 0.4 to
  // give 80.
  if (const float speed = velocity.magnitude(); speed > kMaxSnapshotSpeed) velocity = velocity * (kMaxSnapshotSpeed / speed);
  lastSnapshotPosition = position;
  lastSnapshotSampleTime = now;
  snapshotMotionInitialized = true;

  const Player::PlayerVitals* vitals = localVitals.get();
  const Player::ThirdPersonMotor* motor = localMotor.get();
  const Inventory::PlayerInventory* inventory = localInventory.get();
  const Combat::HitscanWeapon* weapon = inventory ? inventory->ActiveWeapon() : nullptr;
  NetworkPlayerSnapshot snapshot;
  snapshot.playerId = Backend::SupabaseSession::UserId();
  snapshot.matchId = Backend::MatchRoomState::MatchId();
  snapshot.position = position;
  snapshot.rotation = player->rotation();
  snapshot.velocity = velocity;
  snapshot.stance = motor ? static_cast<int>(motor->Stance()) : 0;
  snapshot.aiming = weapon && weapon->IsAiming();
  snapshot.actionFlags = ResolveActionFlags();
  // Without vitals the player is reported alive with full health, not as dead.
  snapshot.health = vitals ? vitals->Health() : 100.0f;
  snapshot.armor = vitals ? vitals->Armor() : 0.0f;
  snapshot.alive = vitals ? vitals->IsAlive() : true;
  snapshot.dropState = ResolveDropState();
  snapshot.sentAt = NetworkTime::UtcNow();
  transport->SendSnapshot(snapshot);
}

int NetworkSessionManager::ResolveActionFlags() const {
  // ExtendedState is set in every snapshot, whatever the player is doing.
  NetworkActionFlags flags = NetworkActionFlags::ExtendedState;
  const Player::ThirdPersonMotor* motor = localMotor.get();
  // A player without a motor counts as grounded.
  if (!motor || motor->IsGrounded()) flags |= NetworkActionFlags::Grounded;
  if (const Inventory::PlayerInventory* inventory = localInventory.get()) {
    if (inventory->IsHealing()) flags |= NetworkActionFlags::Healing;
    if (const Combat::HitscanWeapon* weapon = inventory->ActiveWeapon(); weapon && weapon->IsReloading())
      flags |= NetworkActionFlags::Reloading;
  }
  if (const Player::PlayerKnockState* knock = localKnockState.get(); knock && knock->IsKnocked())
    flags |= NetworkActionFlags::Knocked;
  if (const Vehicles::StarterVehicleInput* vehicle = localVehicleInput.get(); vehicle && vehicle->IsDriving())
    flags |= NetworkActionFlags::Driving;
  return static_cast<int>(flags);
}

// The order decides: being aboard the plane outranks an active parachute, and a player lacking
// both components is reported as grounded.
int NetworkSessionManager::ResolveDropState() const {
  if (const BattleRoyale::DropPlanePassenger* passenger = planePassenger.get(); passenger && passenger->IsAboard())
    return static_cast<int>(NetworkDropState::AboardPlane);
  if (const BattleRoyale::ParachuteController* chute = parachute.get(); chute && chute->IsActive())
    return static_cast<int>(chute->IsOpen() ? NetworkDropState::Parachute : NetworkDropState::Freefall);
  return static_cast<int>(NetworkDropState::Grounded);
}

// ---- remote players ----

bool NetworkSessionManager::IsLocalOrBlank(std::string_view playerId) {
  // The local player's own id is filtered out so that an echoed event cannot create or alter a
  // remote copy of them.
  return engine::IsBlank(playerId) || playerId == Backend::SupabaseSession::UserId();
}

void NetworkSessionManager::HandleSnapshot(const NetworkPlayerSnapshot& snapshot) {
  // Logged ahead of the filter below, so ignored snapshots show up in the test log too.
  if (CloudflareWebSocketTransport::IsStage5LocalTest())
    engine::Log::Info("QAM_STAGE5_HANDLE_SNAPSHOT incoming=" +
                          (snapshot.playerId.empty() ? std::string("null")
                                                     : NetworkWireCodec::EscapeForLog(snapshot.playerId)) +
                          " local=" + NetworkWireCodec::EscapeForLog(Backend::SupabaseSession::UserId()),
                      this);
  // A pose with non-finite numbers is rejected before it can reach Instantiate or a proxy.
  if (IsLocalOrBlank(snapshot.playerId) || !RemotePlayerProxy::HasFinitePose(snapshot)) return;
  const auto known = remotes.find(snapshot.playerId);
  // An entry may outlive its object. The proxy is then null and a new one is built under the same
  // id.
  RemotePlayerProxy* proxy = known != remotes.end() ? known->second.get() : nullptr;
  if (!proxy) {
    if (!remotePlayerTemplate) {
      engine::Log::Error("ZOR Network: the production remote player template is missing; snapshot ignored.", this);
      return;
    }
    // Only unknown ids count against the limit; replacing a destroyed proxy reuses its entry and
    // does not grow the map.
    if (known == remotes.end() && static_cast<int>(remotes.size()) >= kMaxRemotePlayers) {
      if (!warnedRemoteLimit)
        engine::Log::Warning("ZOR Network: " + std::to_string(kMaxRemotePlayers) +
                                 " remote players exist; snapshots of further players are ignored.",
                             this);
      warnedRemoteLimit = true;
      return;
    }
    engine::GameObject* instance = engine::Instantiate(remotePlayerTemplate, snapshot.position, snapshot.rotation);
    if (!instance) return;
    proxy = instance->GetComponent<RemotePlayerProxy>();
    if (!proxy) {
      engine::Log::Error("ZOR Network: the remote player template is invalid: it lacks RemotePlayerProxy.", this);
      // Without this, each further snapshot would leave another unusable object in the scene.
      engine::Destroy(instance);
      return;
    }
    proxy->Initialize(snapshot.playerId);
    if (auto* footsteps = GetOrAdd<RemoteFootstepAudio>(instance)) footsteps->Configure(proxy);
    if (auto* driver = GetOrAdd<RemotePlayerAnimationDriver>(instance)) driver->Configure(proxy);
    // Stored only once the instance is complete, so the early returns above leave no half-built
    // entry.
    remotes[snapshot.playerId] = proxy;
  }
  proxy->Apply(snapshot);
}

void NetworkSessionManager::HandleRemoteFire(const NetworkFireEvent& fire) {
  if (IsLocalOrBlank(fire.playerId)) return;
  const auto known = remotes.find(fire.playerId);
  RemotePlayerProxy* proxy = known != remotes.end() ? known->second.get() : nullptr;
  // A shot never creates a player; only snapshots do, since they carry the pose needed to place
  // one.
  if (!proxy) return;
  if (auto* driver = proxy->GetComponent<RemotePlayerAnimationDriver>()) driver->TriggerShoot();
}

void NetworkSessionManager::HandleElimination(const NetworkEliminationEvent& elimination) {
  if (IsLocalOrBlank(elimination.victimId)) return;
  const auto known = remotes.find(elimination.victimId);
  if (known == remotes.end()) return;
  // The entry stays in the map after elimination, so later snapshots of this id still reach the
  // same proxy.
  if (RemotePlayerProxy* proxy = known->second.get()) proxy->MarkEliminated();
}

void NetworkSessionManager::ClearRemotePlayers() {
  for (auto& [id, proxy] : remotes)
    if (RemotePlayerProxy* live = proxy.get()) engine::Destroy(live->gameObject());
  remotes.clear();
}

// ---- offline fallback ----

void NetworkSessionManager::FallBackToOffline(std::string_view reason) {
  if (fellBackOffline) return;
  // The flags change before anything is torn down, so a nested call made during the steps below
  // returns at the guard.
  started = false;
  fellBackOffline = true;
  ResetReconnectState();
  if (INetworkTransport* relay = transport.get()) {
    // Handlers go before the disconnect, so no event raised by it can recreate remote players that
    // are about to be cleared.
    Unsubscribe();
    relay->Disconnect();
  }
  ClearRemotePlayers();
  if (auto room = Backend::MatchRoomState::Instance()) room->Clear();
  EnsureOfflineOpponent();
  if (BattleRoyale::MatchManager* match = CurrentMatchManager()) match->SetNetworkAuthoritative(false);
  engine::Log::Warning("ZOR Network: " + std::string(reason) + "; continuing as an offline playable match.", this);
}

void NetworkSessionManager::EnsureOfflineOpponent() {
  engine::Transform* player = localPlayer.get();
  if (!player) return;
  // One existing bot is enough, and the match then keeps its present opponents.
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    if (participant->IsBot()) return;

  // Looking the objects up by fixed name before creating them reuses any already in the scene.
  engine::GameObject* spawnerObject = engine::GameObject::Find(kOfflineSpawnerName);
  if (!spawnerObject) spawnerObject = engine::GameObject::Create(kOfflineSpawnerName);
  auto* spawner = spawnerObject->GetComponent<Bots::BotSpawner>();
  if (!spawner) spawner = spawnerObject->AddComponent<Bots::BotSpawner>().get();
  engine::GameObject* spawn = engine::GameObject::Find(kOfflineSpawnName);
  if (!spawn) spawn = engine::GameObject::Create(kOfflineSpawnName);
  const engine::Vector3 at = player->position();
  // The offset puts the bot about 28 m away horizontally, since 18² + 22² = 808, and never below a
  // height of 1.
  spawn->transform()->SetPosition({at.x + 18.0f, engine::Mathf::Max(at.y, 1.0f), at.z + 22.0f});
  // Must come before TrySpawnOne, which needs a point to spawn at.
  spawner->ConfigureSpawnPoints({engine::Ref<engine::Transform>(spawn->transform())});
  spawner->TrySpawnOne();
}

// ---- destruction ----

void NetworkSessionManager::OnDestroy() {
  // Same teardown order as the fallback, but the room is kept and no offline opponent is made.
  Unsubscribe();
  if (INetworkTransport* relay = transport.get()) relay->Disconnect();
  ClearRemotePlayers();
}

}  // namespace Zor::Networking
