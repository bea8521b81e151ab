/*
 * Keeps a remote player's recent snapshots in a ring and moves its object along them. Apply checks
 * a snapshot, settles its velocity, buffers it and copies its vitals and flags; Update samples the
 * ring a fixed delay in the past and eases the transform toward that pose. Sampling runs on local
 * arrival times, while the sender's time serves to drop late snapshots. Seating and elimination
 * both empty the ring and stop this motion, and elimination holds until Initialize runs again.
 */
#include "networking/RemotePlayerProxy.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/NetworkPlayerIdentity.h"

namespace Zor::Networking {

using engine::Vector3;

namespace {

// Seconds of slack between send times: after a newest of 100.0, 99.99995 is still taken and
// 99.9998 is dropped.
constexpr double kOutOfOrderTolerance = 0.0001;

// An entry can outlast its proxy for a while; its reference then reads as empty, so a lookup has
// to test it.
struct ProxyRegistry {
  std::unordered_map<std::string, engine::Ref<RemotePlayerProxy>> byId;
};
std::unordered_map<std::string, engine::Ref<RemotePlayerProxy>>& Registry() {
  return engine::PerApplication<ProxyRegistry>().byId;
}

// Hands the ring and the estimator the capped Velocity, not the one in the snapshot, and the
// arrival time, not the send time, so extrapolation keeps to the speed cap and sampling to the
// local clock.
PoseView ViewOf(const RemotePlayerProxy::BufferedSnapshot& b) {
  return {b.Snapshot.position, b.Snapshot.rotation, b.Velocity, b.ArrivalTime};
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool RemotePlayerProxy::TryFind(std::string_view playerId, RemotePlayerProxy*& proxy) {
  proxy = nullptr;
  auto& registry = Registry();
  const auto it = registry.find(std::string(playerId));
  if (it == registry.end() || !it->second) return false;
  proxy = it->second.get();
  return true;
}

bool RemotePlayerProxy::HasFinitePose(const NetworkPlayerSnapshot& s) {
  const auto& q = s.rotation;
  return Finite(s.position) && Finite(s.velocity) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
         std::isfinite(q.w);
}

void RemotePlayerProxy::Initialize(std::string_view playerId) {
  playerId_ = std::string(playerId);
  // The parent of this moment is where SetVehicleSeat returns the proxy to, so Initialize belongs
  // before any seating.
  worldParent_ = transform()->parent();
  // Lifts an earlier elimination, so Apply takes snapshots again.
  eliminated_ = false;
  initialized_ = true;
  eliminationHideAt_ = -1.0f;
  ClearBuffer();
  lastRenderTarget_ = transform()->position();
  lastEstimatedVelocity_ = Vector3::zero();
  actionFlags_ = static_cast<int>(NetworkActionFlags::None);
  auto* identity = GetComponent<NetworkPlayerIdentity>();
  if (!identity) identity = gameObject()->AddComponent<NetworkPlayerIdentity>().get();
  if (identity) {
    identity->playerId = playerId_;
    identity->localPlayer = false;
  }
  Show(parachuteVisual, false);
  // The latest proxy to claim an id takes over its entry.
  if (!engine::IsBlank(playerId_)) Registry()[playerId_] = this;
}

void RemotePlayerProxy::Apply(const NetworkPlayerSnapshot& snapshot) {
  // Comes before anything is changed. A NaN that reached the transform would stay there, since
  // each later blend starts from the current position.
  if (!HasFinitePose(snapshot)) return;
  if (!initialized_) Initialize(snapshot.playerId);
  if (eliminated_) return;
  const double now = engine::Time::unscaledTimeAsDouble();

  Vector3 velocity = snapshot.velocity;
  if (!buffer_.Empty()) {
    const BufferedSnapshot& newest = buffer_.Newest();
    // Compared only when both snapshots carry a send time above 0. A late one is dropped whole,
    // vitals and flags included.
    if (snapshot.sentAt > 0.0 && newest.Snapshot.sentAt > 0.0 &&
        snapshot.sentAt + kOutOfOrderTolerance < newest.Snapshot.sentAt)
      return;
    // The distance is taken from the newest snapshot, not from the transform, which lags behind.
    // Emptying the ring keeps the jump from being interpolated as a fast slide and leaves the
    // estimate below without a previous pose.
    if (Vector3::Distance(newest.Snapshot.position, snapshot.position) >= teleportDistance) {
      ClearBuffer();
      transform()->SetPositionAndRotation(snapshot.position, snapshot.rotation);
    }
  }
  const PoseView previous = buffer_.Empty() ? PoseView{} : ViewOf(buffer_.Newest());
  // A snapshot with no velocity of its own gets one from the last pose: 1 m in 0.2 s gives 5 m/s,
  // and 8 m in 0.1 s gives 80, stored as 55 with the default cap.
  velocity = EstimatePoseVelocity(velocity, snapshot.position, now, buffer_.Empty() ? nullptr : &previous,
                                  maxEstimatedSpeed);
  // Filled in place: the slot's texts keep their storage, so a steady stream of snapshots allocates nothing here.
  BufferedSnapshot& slot = buffer_.PushSlot();
  slot.Snapshot = snapshot;
  slot.ArrivalTime = now;
  slot.Velocity = velocity;
  lastEstimatedVelocity_ = velocity;

  health_ = snapshot.health;
  armor_ = snapshot.armor;
  dropState_ = snapshot.dropState;
  actionFlags_ = snapshot.actionFlags;
  // Readers can count on 0 to 2: a 5 is stored as 2 and a -1 as 0.
  stance_ = std::clamp(snapshot.stance, 0, 2);
  isAiming_ = snapshot.aiming;
  isAlive_ = snapshot.alive;
  // Empties the ring just filled and sets the health to 0, whatever the snapshot said.
  if (!snapshot.alive) {
    MarkEliminated();
    return;
  }
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  Show(parachuteVisual, snapshot.dropState == static_cast<int>(NetworkDropState::Parachute));
  Show(bodyVisual, true);
}

void RemotePlayerProxy::MarkEliminated() {
  // A repeated call must not push the hide time back.
  if (eliminated_) return;
  isAlive_ = false;
  health_ = 0.0f;
  seated_ = false;
  eliminated_ = true;
  ClearBuffer();
  eliminationHideAt_ = engine::Time::unscaledTime() + kEliminationHideDelay;
  Show(parachuteVisual, false);
  Show(bodyVisual, true);
  // Update does the later hiding, so the object has to be active.
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
}

void RemotePlayerProxy::SetVehicleSeat(engine::Transform* seatPoint, bool isSeated) {
  if (eliminated_) return;
  // Needed both ways: snapshots go on being buffered while seated, and on leaving the seat Update
  // would pull the proxy toward those old poses.
  ClearBuffer();
  if (isSeated && seatPoint) {
    seated_ = true;
    // The world pose is not kept; the zero local pose then puts the proxy exactly on the seat.
    transform()->SetParent(seatPoint, false);
    transform()->SetLocalPosition(Vector3::zero());
    transform()->SetLocalRotation(engine::Quaternion::identity());
    return;
  }
  seated_ = false;
  // The world pose is kept, so the player gets out where the seat was.
  transform()->SetParent(worldParent_.get(), true);
  lastRenderTarget_ = transform()->position();
}

bool RemotePlayerProxy::TrySampleBufferedPose(double renderTime, Vector3& position, engine::Quaternion& rotation,
                                              bool& usedExtrapolation) {
  usedExtrapolation = false;
  if (buffer_.Empty()) {
    position = transform()->position();
    rotation = transform()->rotation();
    return false;
  }
  // Resolve overwrites the flag, so it is saved and put back: a look at another time must not
  // change what Update last reported.
  const bool previous = extrapolating_;
  const SampledPose pose = Resolve(renderTime);
  extrapolating_ = previous;
  position = pose.position;
  rotation = pose.rotation;
  usedExtrapolation = pose.extrapolated;
  return true;
}

bool RemotePlayerProxy::TryGetBufferedArrivalRange(double& oldestArrival, double& latestArrival) const {
  if (buffer_.Empty()) {
    oldestArrival = 0.0;
    latestArrival = 0.0;
    return false;
  }
  oldestArrival = buffer_.Oldest().ArrivalTime;
  latestArrival = buffer_.Newest().ArrivalTime;
  return true;
}

bool RemotePlayerProxy::HasExtendedActionState() const { return HasFlag(actionFlags_, NetworkActionFlags::ExtendedState); }
bool RemotePlayerProxy::IsReloading() const { return HasFlag(actionFlags_, NetworkActionFlags::Reloading); }
bool RemotePlayerProxy::IsHealing() const { return HasFlag(actionFlags_, NetworkActionFlags::Healing); }
bool RemotePlayerProxy::IsKnocked() const { return HasFlag(actionFlags_, NetworkActionFlags::Knocked); }
bool RemotePlayerProxy::IsDriving() const { return HasFlag(actionFlags_, NetworkActionFlags::Driving); }

bool RemotePlayerProxy::IsGrounded() const {
  if (HasExtendedActionState()) return HasFlag(actionFlags_, NetworkActionFlags::Grounded);
  return dropState_ == static_cast<int>(NetworkDropState::Grounded);
}

bool RemotePlayerProxy::IsEliminationPresentationActive() const { return eliminated_ && gameObject()->activeSelf(); }

SampledPose RemotePlayerProxy::Resolve(double renderTime) {
  extrapolating_ = false;
  const SampledPose pose = buffer_.Sample(renderTime, maxExtrapolation, ViewOf);
  extrapolating_ = pose.extrapolated;
  return pose;
}

void RemotePlayerProxy::Update() {
  if (eliminated_) {
    // The test above 0 leaves out the -1 that means no hide time is set.
    if (eliminationHideAt_ > 0.0f && engine::Time::unscaledTime() >= eliminationHideAt_) {
      Show(bodyVisual, false);
      gameObject()->SetActive(false);
    }
    return;
  }
  if (!initialized_ || seated_ || buffer_.Empty()) return;
  const SampledPose target = Resolve(engine::Time::unscaledTimeAsDouble() - interpolationDelay);
  lastRenderTarget_ = target.position;
  // The share of the remaining way covered this frame, the same at any frame rate: at 22, one 0.1
  // s frame covers 1 - e^-2.2, about 0.889, and so do two of 0.05 s. A sharpness below 1 counts as
  // 1, so the pull cannot stop or reverse.
  const float a = std::clamp(
      1.0f - std::exp(-std::max(correctionSharpness, 1.0f) * engine::Time::unscaledDeltaTime()), 0.0f, 1.0f);
  engine::Transform* t = transform();
  t->SetPositionAndRotation(Vector3::LerpUnclamped(t->position(), target.position, a),
                            engine::Quaternion::Slerp(t->rotation(), target.rotation, a));
}

void RemotePlayerProxy::OnDestroy() {
  // This proxy already reads as destroyed: its entry, like any other destroyed proxy's, is an empty reference, while a
  // newer proxy that took the id over keeps its entry.
  std::erase_if(Registry(), [](const auto& entry) { return !entry.second; });
}

void RemotePlayerProxy::ClearBuffer() {
  buffer_.Clear();
  extrapolating_ = false;
}

void RemotePlayerProxy::Show(const engine::Ref<engine::GameObject>& visual, bool shown) {
  // Visuals are optional: an empty reference is passed over. SetActive is called only on a change.
  if (auto* object = visual.get(); object && object->activeSelf() != shown) object->SetActive(shown);
}

}  // namespace Zor::Networking
