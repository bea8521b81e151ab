/*
 * Shares one vehicle between the players of a match: a client drives it, follows its driver or
 * sees it free. Update looks for the relay transport, ends seat requests that got no answer, then
 * plays back received poses or sends its own. Incoming records go to HandleVehicle, which fills
 * the pose buffer, and HandleSeat, which settles who drives. Two flags steer the rest:
 * localDriving lets poses out and keeps received ones from being used, remotelyOccupied lets the
 * buffer move the transform. An online request sets localDriving only when an accepted seat event
 * arrives.
 */
#include "networking/NetworkVehicleSync.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/math/Mathf.h"
#include "engine/text/Text.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkVehicleSnapshot.h"

namespace Zor::Networking {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
float LengthSqr(const Quaternion& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }

}  // namespace

bool NetworkVehicleSync::IsOnline() {
  return Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch();
}

// Rounds down to whole milliseconds: 12.3456 becomes 12345 / 1000 = 12.345.
double NetworkVehicleSync::UtcTimestamp() { return std::floor(engine::Time::utcNow() * 1000.0) / 1000.0; }

// Walks from the object up to the root, then joins the names in reverse. Records are matched by
// exact equality of this id, so clients must have the same names along the path. When it is too
// long the end is kept: 70 characters lose their first 6. Lengths count UTF-16 units, not bytes.
std::string NetworkVehicleSync::BuildStableVehicleId(const engine::Transform& transform) {
  std::vector<const engine::Transform*> chain;
  for (const engine::Transform* t = &transform; t; t = t->parent()) chain.push_back(t);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->gameObject()->name();
  }
  const std::size_t length = engine::Utf16Length(path);
  if (length <= MaxStableIdLength) return path;
  return engine::Utf16Substring(path, length - MaxStableIdLength);
}

void NetworkVehicleSync::Awake() {
  controller = GetComponent<Vehicles::SimpleVehicleController>();
  body = GetComponent<engine::Rigidbody>();
  if (engine::IsBlank(vehicleId)) vehicleId = BuildStableVehicleId(*transform());
  remoteMotion.Reset();
}

void NetworkVehicleSync::OnEnable() { TrySubscribe(); }

void NetworkVehicleSync::OnDisable() {
  Unsubscribe();
  AnswerPending(false, true);
}

void NetworkVehicleSync::TrySubscribe() {
  // A transport that has gone leaves subscribed true with an empty reference, so both are tested;
  // the tokens of the old one are then simply replaced.
  if (subscribed && transport) return;
  subscribed = false;
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  if (!found) return;
  // The handlers hold a Ref instead of this, so an event raised after the component is gone finds
  // nothing and does nothing.
  engine::Ref<NetworkVehicleSync> self(this);
  vehicleToken_ = found->AddVehicleReceived([self](const NetworkVehicleSnapshot& snapshot) {
    if (auto* sync = self.get()) sync->HandleVehicle(snapshot);
  });
  seatToken_ = found->AddSeatReceived([self](const NetworkSeatEvent& seat) {
    if (auto* sync = self.get()) sync->HandleSeat(seat);
  });
  transport = found;
  subscribed = true;
}

void NetworkVehicleSync::Unsubscribe() {
  if (subscribed) {
    if (INetworkTransport* t = transport.get()) {
      t->RemoveVehicleReceived(vehicleToken_);
      t->RemoveSeatReceived(seatToken_);
    }
  }
  transport.reset();
  vehicleToken_ = 0;
  seatToken_ = 0;
  subscribed = false;
}

void NetworkVehicleSync::Update() {
  if (!subscribed || !transport) TrySubscribe();
  if (pendingSeatResult) {
    const INetworkTransport* t = transport.get();
    const bool timedOut = engine::Time::realtimeSinceStartup() - pendingSince_ >= SeatAnswerTimeout;
    if (timedOut || !t || !t->IsConnected()) AnswerPending(false, true);
  }
  PlayRemoteMotion();
  SendSnapshotWhenDue();
}

void NetworkVehicleSync::PlayRemoteMotion() {
  if (localDriving || !remotelyOccupied || remoteMotion.Count() == 0) return;
  // Push is given arrival times on the same unscaled clock, so subtracting the delay asks for a
  // moment that received poses can already surround: at 12.0 s with a delay of 0.1 the pose for
  // 11.9 is sampled.
  const double renderTime =
      engine::Time::unscaledTimeAsDouble() - static_cast<double>(Mathf::Clamp(interpolationDelay, 0.05f, 0.2f));
  Vector3 position;
  Quaternion rotation;
  bool extrapolated = false;
  if (!remoteMotion.TrySample(renderTime, Mathf::Clamp(maxExtrapolation, 0.05f, 0.3f), position, rotation,
                              extrapolated)) {
    return;
  }
  // Exponential approach that doesn't depend on the frame rate: with sharpness 18 and a frame of
  // 1/60 s, k = 1 - e^-0.3, about 0.26, so roughly a quarter of the remaining gap closes.
  const float k = Mathf::Clamp01(
      1.0f - Mathf::Exp(-Mathf::Max(1.0f, correctionSharpness) * engine::Time::unscaledDeltaTime()));
  engine::Transform* t = transform();
  const Vector3 current = t->position();
  t->SetPositionAndRotation(current + (position - current) * k, Quaternion::Slerp(t->rotation(), rotation, k));
}

void NetworkVehicleSync::SendSnapshotWhenDue() {
  INetworkTransport* t = transport.get();
  if (!localDriving || !t || !t->IsConnected()) return;
  const float now = engine::Time::time();
  if (now < nextSnapshot) return;
  // Counted from now rather than from the previous due time, so a long frame delays the next pose
  // and causes no burst to catch up.
  nextSnapshot = now + 1.0f / Mathf::Max(1.0f, snapshotRate);
  NetworkVehicleSnapshot snapshot;
  snapshot.vehicleId = vehicleId;
  snapshot.driverId = Backend::SupabaseSession::UserId();
  snapshot.position = transform()->position();
  snapshot.rotation = transform()->rotation();
  const engine::Rigidbody* b = body.get();
  snapshot.velocity = b ? b->velocity() : Vector3::zero();
  snapshot.timestamp = UtcTimestamp();
  t->SendVehicle(snapshot);
}

void NetworkVehicleSync::HandleVehicle(const NetworkVehicleSnapshot& snapshot) {
  if (engine::IsBlank(snapshot.vehicleId) || snapshot.vehicleId != vehicleId || localDriving) return;
  // Checked before the pose is used, as one NaN in the buffer could spread through interpolation
  // into the transform, and a rotation near zero length has no direction to normalise.
  if (!Finite(snapshot.position) || !Finite(snapshot.rotation) || !Finite(snapshot.velocity) ||
      !std::isfinite(snapshot.timestamp) || LengthSqr(snapshot.rotation) < 1e-12f) {
    if (!warnedBadRecord_) {
      warnedBadRecord_ = true;
      engine::Log::Warning("ZOR Network: dropped a vehicle record for " + vehicleId +
                               " with a value that is not a number or a rotation of zero length.",
                           this);
    }
    return;
  }
  const Quaternion rotation = snapshot.rotation.normalized();
  // A valid pose alone marks the vehicle as taken, even when no seat event came first.
  remotelyOccupied = true;
  const bool teleported =
      remoteMotion.Push(snapshot.position, rotation, snapshot.velocity, snapshot.timestamp,
                        engine::Time::unscaledTimeAsDouble(), Mathf::Max(5.0f, teleportDistance),
                        Mathf::Max(20.0f, maxRemoteSpeed));
  if (teleported) transform()->SetPositionAndRotation(snapshot.position, rotation);
  SetKinematic(true);
}

void NetworkVehicleSync::HandleSeat(const NetworkSeatEvent& seat) {
  if (engine::IsBlank(seat.vehicleId) || seat.vehicleId != vehicleId || engine::IsBlank(seat.playerId)) return;
  const std::string& self = Backend::SupabaseSession::UserId();
  if (!engine::IsBlank(self) && seat.playerId == self) {
    if (seat.seated) {
      if (pendingSeatResult) {
        // State is settled before the callback runs, so on a grant the caller already sees itself
        // driving and the body dynamic.
        localDriving = seat.accepted;
        // A refusal says nothing about who holds the seat: a car known to be driven by another stays so.
        if (seat.accepted) remotelyOccupied = false;
        if (seat.accepted) SetKinematic(false);
        AnswerPending(seat.accepted, false);
      } else if (seat.accepted && !localDriving) {
        // A grant nobody waits for any more (its request was answered false meanwhile): hand the seat back.
        abandonedRequest_ = false;
        SendSeat(false);
      }
    } else if (seat.accepted) {
      localDriving = false;
    }
    return;
  }
  if (!seat.accepted) return;
  if (seat.seated) {
    remotelyOccupied = true;
    // Poses of an earlier driver must not be played for the new one, and leftover velocity is
    // cleared before the body turns kinematic.
    remoteMotion.Reset();
    if (auto* c = controller.get()) c->SetDriverPresent(false);
    if (auto* b = body.get()) {
      b->SetVelocity(Vector3::zero());
      b->SetAngularVelocity(Vector3::zero());
    }
    SetKinematic(true);
  } else {
    remotelyOccupied = false;
    if (!localDriving) {
      remoteMotion.Reset();
      SetKinematic(false);
    }
  }
}

bool NetworkVehicleSync::RequestDriverSeat(SeatResult completed) {
  if (!IsOnline()) {
    localDriving = true;
    remotelyOccupied = false;
    if (completed) completed(true);
    return true;
  }
  TrySubscribe();
  const INetworkTransport* t = transport.get();
  if (!t || !t->IsConnected() || pendingSeatResult) return false;
  // A non-empty pendingSeatResult is the mark of an open request, so a missing callback is
  // replaced by one that does nothing; an empty one would make the answer look unasked for.
  pendingSeatResult = completed ? std::move(completed) : SeatResult([](bool) {});
  pendingSince_ = engine::Time::realtimeSinceStartup();
  abandonedRequest_ = false;
  SendSeat(true);
  return true;
}

void NetworkVehicleSync::ReleaseDriverSeat() {
  if (!localDriving) return;
  localDriving = false;
  if (auto* c = controller.get()) c->SetDriverPresent(false);
  SetKinematic(false);
  const INetworkTransport* t = transport.get();
  if (t && t->IsConnected() && IsOnline()) SendSeat(false);
}

void NetworkVehicleSync::MarkLocalDriverActive() {
  localDriving = true;
  remotelyOccupied = false;
  remoteMotion.Reset();
  SetKinematic(false);
  if (auto* c = controller.get()) c->SetDriverPresent(true);
}

void NetworkVehicleSync::SendSeat(bool seated) {
  INetworkTransport* t = transport.get();
  if (!t) return;
  NetworkSeatEvent seat;
  seat.playerId = Backend::SupabaseSession::UserId();
  seat.vehicleId = vehicleId;
  seat.seated = seated;
  seat.accepted = false;
  seat.timestamp = UtcTimestamp();
  t->SendSeat(seat);
}

void NetworkVehicleSync::AnswerPending(bool accepted, bool abandoned) {
  if (!pendingSeatResult) return;
  // Moved out and cleared before the call, so the callback may itself start a new request without
  // being refused or having it wiped afterwards.
  SeatResult answer = std::move(pendingSeatResult);
  pendingSeatResult = nullptr;
  abandonedRequest_ = abandoned;
  answer(accepted);
}

void NetworkVehicleSync::SetKinematic(bool kinematic) {
  if (auto* b = body.get(); b && b->isKinematic() != kinematic) b->SetIsKinematic(kinematic);
}

}  // namespace Zor::Networking
