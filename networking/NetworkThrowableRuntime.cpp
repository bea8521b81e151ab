/*
 * Mirrors thrown grenades between the local player's controller and a relay transport, in both
 * directions. A timed search finds both ends, subscribes to them and looks again whenever a
 * reference comes up empty. Outgoing, a throw is sent under a new id that is kept per projectile
 * until the detonation reuses it. Incoming, a throw spawns a replica stored by id, and the
 * detonation takes it out of that map and bursts it at the reported point.
 */
#include "networking/NetworkThrowableRuntime.h"

#include <algorithm>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/crypto/Guid.h"
#include "engine/text/Text.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkTime.h"

namespace Zor::Networking {
namespace {

// A NaN or infinite fuse becomes kMinFuse first, because NaN compares false with both bounds and
// clamping cannot bring it into range. A fuse of 9 gives 4.5, and both 0 and infinity give 0.05.
float ClampFuse(float fuse) {
  return std::clamp(std::isfinite(fuse) ? fuse : NetworkThrowableRuntime::kMinFuse, NetworkThrowableRuntime::kMinFuse,
                    NetworkThrowableRuntime::kMaxFuse);
}

/// Blank ids, the local user's own events and unknown kinds are not played.
bool Playable(const std::string& playerId, const std::string& throwableId, int kind) {
  if (engine::IsBlank(throwableId) || engine::IsBlank(playerId)) return false;
  if (playerId == Backend::SupabaseSession::UserId()) return false;
  // Both remote handlers cast the kind to ThrowableKind, so its range is checked before the cast.
  return kind >= 0 && kind <= 2;
}

}  // namespace

void NetworkThrowableRuntime::Install() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  // Makes repeated calls harmless: a second one finds the existing component and creates nothing.
  if (engine::FindObjectOfType<NetworkThrowableRuntime>(true)) return;
  engine::GameObject::Create(kObjectName)->AddComponent<NetworkThrowableRuntime>();
}

void NetworkThrowableRuntime::Awake() { Resolve(); }

void NetworkThrowableRuntime::Update() {
  // Unscaled time keeps the search at the same pace when game time is slowed or paused.
  if (engine::Time::unscaledTime() < nextResolve) return;
  Resolve();
}

void NetworkThrowableRuntime::Resolve() {
  nextResolve = engine::Time::unscaledTime() + kResolveInterval;
  // The scene is searched only while a reference is empty. A local player without a controller
  // therefore causes a new search at each interval.
  if (!localPlayer || !localThrowable) {
    for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (!participant->IsLocalPlayer()) continue;
      localPlayer = participant->transform();
      localThrowable = participant->GetComponent<Combat::ThrowableController>();
      break;
    }
  }
  // Compares with the controller that holds the subscription, not with the search result, so Add
  // runs once per controller and a change drops the old subscription first.
  if (subscribedThrowable.get() != localThrowable.get()) {
    if (Combat::ThrowableController* old = subscribedThrowable.get())
      old->ProjectileThrown.Remove(this, &NetworkThrowableRuntime::HandleLocalProjectileThrown);
    subscribedThrowable = localThrowable;
    if (Combat::ThrowableController* bound = subscribedThrowable.get())
      bound->ProjectileThrown.Add(this, &NetworkThrowableRuntime::HandleLocalProjectileThrown);
  }
  if (!transport) {
    if (INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>()) BindTransport(found);
  }
}

void NetworkThrowableRuntime::BindTransport(INetworkTransport* found) {
  // The tokens are overwritten below, and the previous transport's handlers could not be removed
  // after that.
  UnbindTransport();
  transport = found;
  transportBehaviour = dynamic_cast<engine::Component*>(found);
  // Both handlers capture the raw this pointer, so they must be removed before the component goes
  // away; OnDestroy does so through UnbindTransport.
  throwToken = found->AddThrowableReceived([this](const NetworkThrowableEvent& e) { HandleRemoteThrow(e); });
  detonateToken =
      found->AddThrowableDetonateReceived([this](const NetworkThrowableDetonateEvent& e) { HandleRemoteDetonate(e); });
}

void NetworkThrowableRuntime::UnbindTransport() {
  if (INetworkTransport* relay = transport.get()) {
    relay->RemoveThrowableReceived(throwToken);
    relay->RemoveThrowableDetonateReceived(detonateToken);
  }
  transport = nullptr;
  transportBehaviour = nullptr;
}

// A true result also means the transport is not null, which both local handlers rely on when they
// send.
bool NetworkThrowableRuntime::CanSend() const {
  const INetworkTransport* relay = transport.get();
  return relay && relay->IsConnected() && Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch();
}

void NetworkThrowableRuntime::HandleLocalProjectileThrown(Combat::ThrowableProjectile* projectile,
                                                          Combat::ThrowableKind kind, engine::Vector3 origin,
                                                          engine::Vector3 velocity, float fuseRemaining) {
  // A throw that cannot be sent returns before an id is stored or Detonated is subscribed, so its
  // detonation stays unsent even if the relay connects in between.
  if (!projectile || !CanSend()) return;
  NetworkThrowableEvent throwable;
  throwable.playerId = Backend::SupabaseSession::UserId();
  // For user-1 this is the 13 characters of "throw:user-1:" plus the first 12 digits of the guid.
  throwable.throwableId = "throw:" + throwable.playerId + ":" + engine::Guid::NewGuid().ToStringN().substr(0, 12);
  // The raw pointer serves only as the lookup key; the reference beside it tells OnDestroy whether
  // the projectile still exists.
  localIds[projectile] = {engine::Ref<Combat::ThrowableProjectile>(projectile), throwable.throwableId};
  projectile->Detonated.Add(this, &NetworkThrowableRuntime::HandleLocalProjectileDetonated);
  throwable.kind = static_cast<int>(kind);
  throwable.position = origin;
  throwable.velocity = velocity;
  throwable.fuseRemaining = ClampFuse(fuseRemaining);
  throwable.timestamp = NetworkTime::UtcNow();
  transport->SendThrowable(throwable);
}

void NetworkThrowableRuntime::HandleLocalProjectileDetonated(Combat::ThrowableProjectile* projectile,
                                                             engine::Vector3 position) {
  if (!projectile) return;
  projectile->Detonated.Remove(this, &NetworkThrowableRuntime::HandleLocalProjectileDetonated);
  auto found = localIds.find(projectile);
  if (found == localIds.end()) return;
  // Copied because the erase on the next line destroys the stored string.
  const std::string id = found->second.second;
  localIds.erase(found);
  // The entry is already gone here, so a detonation that cannot be sent now is dropped, not
  // queued.
  if (!CanSend()) return;
  NetworkThrowableDetonateEvent detonation;
  detonation.playerId = Backend::SupabaseSession::UserId();
  detonation.throwableId = id;
  detonation.kind = static_cast<int>(projectile->Kind());
  detonation.position = position;
  detonation.timestamp = NetworkTime::UtcNow();
  transport->SendThrowableDetonate(detonation);
}

void NetworkThrowableRuntime::HandleRemoteThrow(const NetworkThrowableEvent& throwable) {
  if (!Playable(throwable.playerId, throwable.throwableId, throwable.kind)) return;
  // A repeated id is ignored while its replica exists; an entry whose reference is empty falls
  // through and is replaced.
  if (auto existing = remoteReplicas.find(throwable.throwableId);
      existing != remoteReplicas.end() && existing->second)
    return;
  const engine::Vector3 velocity = throwable.velocity;
  // A zero vector gives no direction to look along. The limit applies to the squared length, so
  // speeds below about 0.03 face forward instead.
  const engine::Quaternion orientation = velocity.sqrMagnitude() > 0.001f
                                             ? engine::Quaternion::LookRotation(velocity.normalized())
                                             : engine::Quaternion::LookRotation(engine::Vector3::forward());
  Combat::ThrowableProjectile* replica =
      Combat::ThrowableProjectile::SpawnReplica(static_cast<Combat::ThrowableKind>(throwable.kind), throwable.position,
                                                orientation, velocity, ClampFuse(throwable.fuseRemaining));
  if (replica) remoteReplicas[throwable.throwableId] = replica;
}

void NetworkThrowableRuntime::HandleRemoteDetonate(const NetworkThrowableDetonateEvent& detonation) {
  if (!Playable(detonation.playerId, detonation.throwableId, detonation.kind)) return;
  Combat::ThrowableProjectile* replica = nullptr;
  if (auto found = remoteReplicas.find(detonation.throwableId); found != remoteReplicas.end()) {
    replica = found->second.get();
    remoteReplicas.erase(found);
    // A replica that has already burst counts as missing, so a new one is spawned below.
    if (replica && replica->IsDetonated()) replica = nullptr;
  }
  // This replica is not entered in the map, and its short fuse hardly matters because the
  // detonation is forced straight after.
  if (!replica)
    replica = Combat::ThrowableProjectile::SpawnReplica(static_cast<Combat::ThrowableKind>(detonation.kind),
                                                        detonation.position, engine::Quaternion::identity(),
                                                        engine::Vector3::zero(), kMinFuse);
  if (!replica) return;
  replica->ForceAuthoritativeDetonation(detonation.position);
}

void NetworkThrowableRuntime::OnDestroy() {
  if (Combat::ThrowableController* bound = subscribedThrowable.get())
    bound->ProjectileThrown.Remove(this, &NetworkThrowableRuntime::HandleLocalProjectileThrown);
  // Projectiles can outlive this component, so their handlers are removed through the references,
  // and the raw keys are not dereferenced.
  for (auto& [raw, entry] : localIds)
    if (Combat::ThrowableProjectile* projectile = entry.first.get())
      projectile->Detonated.Remove(this, &NetworkThrowableRuntime::HandleLocalProjectileDetonated);
  localIds.clear();
  UnbindTransport();
  remoteReplicas.clear();
}

}  // namespace Zor::Networking
