#pragma once
// NetworkThrowableRuntime: replicates grenades in an online match. Each grenade the local player throws while the
// relay is connected is published with a fresh id ("throw:<user>:<12 hex digits>"), and so is its detonation. Another
// player's throw plays as a replica that flies by physics, does no damage and bursts only when the thrower's detonation
// arrives, at the thrower's point (a detonation without a replica spawns one there). A replica whose detonation never
// comes stays where physics leaves it. Events with blank ids, the local user's own id or a kind outside 0..2 are
// dropped. Main thread only.
#include <string>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkThrowableEvent.h"
#include "player/ThrowableController.h"
#include "player/ThrowableProjectile.h"

namespace Zor::Networking {

class NetworkThrowableRuntime : public engine::Behaviour {
  ZOR_COMPONENT(NetworkThrowableRuntime)
 public:
  static constexpr const char* kObjectName = "QAM_NetworkThrowableRuntime";
  /// Range of a published or replayed fuse, seconds.
  static constexpr float kMinFuse = 0.05f;
  static constexpr float kMaxFuse = 4.5f;
  /// Interval of the dependency search, unscaled seconds.
  static constexpr float kResolveInterval = 0.45f;

  /// Start-up hook: a first "Match" scene without the runtime gets "QAM_NetworkThrowableRuntime".
  static void Install();

  int RemoteReplicaCount() const { return static_cast<int>(remoteReplicas.size()); }
  bool IsTransportBound() const { return static_cast<bool>(transport); }

  void HandleLocalProjectileThrown(Combat::ThrowableProjectile* projectile, Combat::ThrowableKind kind,
                                   engine::Vector3 origin, engine::Vector3 velocity, float fuseRemaining);
  void HandleLocalProjectileDetonated(Combat::ThrowableProjectile* projectile, engine::Vector3 position);
  void HandleRemoteThrow(const NetworkThrowableEvent& throwable);
  void HandleRemoteDetonate(const NetworkThrowableDetonateEvent& detonation);

  /// Resolves the local controller and the transport.
  void Awake() override;
  /// Resolves again every 0.45 s.
  void Update() override;
  /// Unsubscribes everything; replicas in flight are left alone.
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void Resolve();
  void BindTransport(INetworkTransport* found);
  void UnbindTransport();
  bool CanSend() const;

  engine::Ref<INetworkTransport> transport;
  engine::Ref<engine::Component> transportBehaviour;
  engine::Ref<Combat::ThrowableController> localThrowable;
  engine::Ref<Combat::ThrowableController> subscribedThrowable;
  engine::Ref<engine::Transform> localPlayer;
  float nextResolve = 0.0f;
  engine::EventToken throwToken{};
  engine::EventToken detonateToken{};
  std::unordered_map<std::string, engine::Ref<Combat::ThrowableProjectile>> remoteReplicas;
  std::unordered_map<Combat::ThrowableProjectile*, std::pair<engine::Ref<Combat::ThrowableProjectile>, std::string>>
      localIds;
};

}  // namespace Zor::Networking
