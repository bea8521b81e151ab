#pragma once
// RemotePlayerProxy: the local stand-in of another player (or relayed bot) of an online match, made from the template
// "Network/RemotePlayer". It buffers the snapshots the relay delivers with their local arrival time (20 at most),
// renders the player a fixed delay behind the newest arrival (interpolated, briefly extrapolated when the stream
// stalls, snapped on a teleport, pulled toward that pose exponentially), and carries the replicated vitals and action
// state that presentation, bots, the spectator view and the HUD read. A static registry finds the proxy of a player
// id. An eliminated proxy shows its body for 1.55 s, then its object is deactivated, and it never takes a snapshot
// again. All times are the engine's unscaled time since start-up.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/PoseRing.h"

namespace Zor::Networking {

class RemotePlayerProxy : public engine::Behaviour {
  ZOR_COMPONENT(RemotePlayerProxy)
 public:
  static constexpr int BufferCapacity = 20;
  /// How long an eliminated proxy stays visible, seconds.
  static constexpr float kEliminationHideDelay = 1.55f;

  /// One received snapshot as buffered.
  struct BufferedSnapshot {
    NetworkPlayerSnapshot Snapshot;
    double ArrivalTime = 0.0;  ///< unscaled time since start-up when Apply ran
    engine::Vector3 Velocity;  ///< estimated and capped
  };

  /// True with the proxy of `playerId` when one is registered and its object still exists.
  static bool TryFind(std::string_view playerId, RemotePlayerProxy*& proxy);
  /// True when every number of the snapshot's position, rotation and velocity is finite.
  static bool HasFinitePose(const NetworkPlayerSnapshot& snapshot);

  /// Takes the player id (registering this proxy under it when not blank), empties the buffer and resets the state.
  void Initialize(std::string_view playerId);
  /// One received snapshot: buffered with its arrival time and its state copied (ignored once eliminated, when older
  /// than the newest by more than 0.1 ms, or with a non-finite pose).
  void Apply(const NetworkPlayerSnapshot& snapshot);
  /// Starts the elimination presentation, once.
  void MarkEliminated();
  /// Parents the proxy to a vehicle seat (or back to its world parent when unseated or without a seat point).
  void SetVehicleSeat(engine::Transform* seatPoint, bool isSeated);
  /// The buffered pose at any render time, without disturbing the proxy: false with the current pose when empty.
  bool TrySampleBufferedPose(double renderTime, engine::Vector3& position, engine::Quaternion& rotation,
                             bool& usedExtrapolation);
  /// Arrival times of the oldest and the newest buffered snapshot; both 0 and false when empty.
  bool TryGetBufferedArrivalRange(double& oldestArrival, double& latestArrival) const;

  // Replicated state, filled by Apply.
  const std::string& PlayerId() const { return playerId_; }
  void SetPlayerId(std::string_view value) { playerId_ = std::string(value); }
  float Health() const { return health_; }
  void SetHealth(float value) { health_ = value; }
  float Armor() const { return armor_; }
  void SetArmor(float value) { armor_ = value; }
  bool IsAlive() const { return isAlive_; }
  void SetIsAlive(bool value) { isAlive_ = value; }
  /// A NetworkDropState value.
  int DropState() const { return dropState_; }
  void SetDropState(int value) { dropState_ = value; }
  /// NetworkActionFlags bits.
  int ActionFlags() const { return actionFlags_; }
  void SetActionFlags(int value) { actionFlags_ = value; }
  /// 0 Stand, 1 Crouch, 2 Prone.
  int Stance() const { return stance_; }
  void SetStance(int value) { stance_ = value; }
  bool IsAiming() const { return isAiming_; }
  void SetIsAiming(bool value) { isAiming_ = value; }

  // Derived state.
  bool HasExtendedActionState() const;
  bool IsReloading() const;
  bool IsHealing() const;
  bool IsKnocked() const;
  bool IsDriving() const;
  /// With ExtendedState the Grounded flag; without it, drop state Grounded.
  bool IsGrounded() const;
  /// Eliminated and the object still active.
  bool IsEliminationPresentationActive() const;
  int BufferedSnapshotCount() const { return buffer_.Count(); }
  float InterpolationDelay() const { return interpolationDelay; }
  const engine::Vector3& LastEstimatedVelocity() const { return lastEstimatedVelocity_; }
  bool IsExtrapolating() const { return extrapolating_; }
  const engine::Vector3& LastRenderTarget() const { return lastRenderTarget_; }
  bool IsSeated() const { return seated_; }

  /// Pulls the transform toward the sampled pose; hides an eliminated proxy when its time has come.
  void Update() override;
  /// Removes the registry entry when it still names this proxy.
  void OnDestroy() override;

  // Authored values.
  float interpolationDelay = 0.1f;   ///< s behind the newest arrival (0.05 to 0.2)
  float maxExtrapolation = 0.18f;    ///< longest extrapolation past the newest, s (0.05 to 0.3)
  float teleportDistance = 9.0f;     ///< m; a jump at least this far snaps (at least 2)
  float maxEstimatedSpeed = 55.0f;   ///< m/s cap on a buffered velocity (at least 10)
  float correctionSharpness = 22.0f; ///< 1/s of the pull toward the sampled pose (at least 1)
  engine::Ref<engine::GameObject> parachuteVisual;  ///< shown only while the drop state is Parachute
  engine::Ref<engine::GameObject> bodyVisual;       ///< the character body

  ZOR_FIELDS(interpolationDelay, maxExtrapolation, teleportDistance, maxEstimatedSpeed, correctionSharpness,
             parachuteVisual, bodyVisual)

 private:
  SampledPose Resolve(double renderTime);
  void ClearBuffer();
  static void Show(const engine::Ref<engine::GameObject>& visual, bool shown);

  PoseRing<BufferedSnapshot, BufferCapacity> buffer_;
  bool initialized_ = false;
  bool seated_ = false;
  bool eliminated_ = false;
  float eliminationHideAt_ = -1.0f;
  engine::Ref<engine::Transform> worldParent_;
  engine::Vector3 lastRenderTarget_;
  engine::Vector3 lastEstimatedVelocity_;
  bool extrapolating_ = false;

  std::string playerId_;
  float health_ = 100.0f;
  float armor_ = 0.0f;
  bool isAlive_ = true;
  int dropState_ = 0;
  int actionFlags_ = 0;
  int stance_ = 0;
  bool isAiming_ = false;
};

}  // namespace Zor::Networking
