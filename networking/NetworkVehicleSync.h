#pragma once
// Zor::Networking::NetworkVehicleSync: one vehicle shared through the match relay. The driver's client sends the
// vehicle's pose ten times a second; everybody else turns the body kinematic and plays the poses back a short delay
// behind. The driver seat is negotiated with seat events: a request, the relay's answer, and other players' accepted
// seat changes. Offline (not signed in, or no match) a request is granted at once.
//
// An unanswered request is answered false after 5 s of real time, when the relay connection drops, or when the
// component is disabled, so the caller never stays locked out; a grant that arrives after that is released again at
// once. Relay vehicle records with a blank id, a non-finite value or a zero-length rotation are dropped (one warning
// per vehicle); rotations are normalised. Main thread only.
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkPoseInterpolator.h"
#include "player/SimpleVehicleController.h"

namespace Zor::Networking {

struct NetworkSeatEvent;
struct NetworkVehicleSnapshot;

class NetworkVehicleSync : public engine::Behaviour {
  ZOR_COMPONENT(NetworkVehicleSync)
  ZOR_REQUIRE(engine::Rigidbody, Vehicles::SimpleVehicleController)

 public:
  using SeatResult = std::function<void(bool accepted)>;

  /// Seconds of real time after which an unanswered seat request is answered false.
  static constexpr double SeatAnswerTimeout = 5.0;
  /// Characters an id made from the object's path keeps (its end).
  static constexpr std::size_t MaxStableIdLength = 64;

  const std::string& VehicleId() const { return vehicleId; }
  bool LocalDriving() const { return localDriving; }
  bool RemotelyOccupied() const { return remotelyOccupied; }
  int RemoteBufferedSnapshotCount() const { return remoteMotion.Count(); }
  const engine::Vector3& RemoteLastVelocity() const { return remoteMotion.LastVelocity(); }
  /// True while a seat request waits for its answer.
  bool SeatRequestPending() const { return static_cast<bool>(pendingSeatResult); }

  /// Offline: the local player drives at once (`completed(true)` before returning, true). Online: false without a
  /// connected transport or while a request is unanswered; otherwise sends the request and returns true, and the
  /// answer calls `completed` once.
  bool RequestDriverSeat(SeatResult completed);
  /// Only while driving locally: stops driving, frees the vehicle and, online, announces the release.
  void ReleaseDriverSeat();
  /// The entering player sits in the vehicle: driving locally, remote playback cleared, the body dynamic again.
  void MarkLocalDriverActive();

  void HandleVehicle(const NetworkVehicleSnapshot& snapshot);
  void HandleSeat(const NetworkSeatEvent& seat);

  /// The names of the object and its ancestors from the root down, joined by "/", at most its last 64 characters.
  static std::string BuildStableVehicleId(const engine::Transform& transform);
  /// The time stamp of the records sent: UTC seconds, whole milliseconds.
  static double UtcTimestamp();

  // Settings (the ranges noted are applied where the value is used).
  std::string vehicleId;              ///< the id on the wire; blank at creation: the stable id
  float snapshotRate = 10.0f;         ///< snapshots a second while driving; at least 1
  float interpolationDelay = 0.1f;    ///< s behind real time the remote pose is played; 0.05 to 0.2
  float maxExtrapolation = 0.18f;     ///< s past the newest pose at most; 0.05 to 0.3
  float teleportDistance = 18.0f;     ///< m; a pose this far from the previous one resets the playback; at least 5
  float maxRemoteSpeed = 70.0f;       ///< m/s cap of the velocity kept with a pose; at least 20
  float correctionSharpness = 18.0f;  ///< 1/s rate of the approach to the sampled pose; at least 1

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  ZOR_FIELDS(vehicleId, snapshotRate, interpolationDelay, maxExtrapolation, teleportDistance, maxRemoteSpeed,
             correctionSharpness)

 private:
  static bool IsOnline();
  void TrySubscribe();
  void Unsubscribe();
  void SendSeat(bool seated);
  /// Answers an unanswered request with `accepted` (and remembers a refusal made here, so a late grant is released).
  void AnswerPending(bool accepted, bool abandoned);
  void SetKinematic(bool kinematic);
  void PlayRemoteMotion();
  void SendSnapshotWhenDue();

  engine::Ref<Vehicles::SimpleVehicleController> controller;
  engine::Ref<engine::Rigidbody> body;
  engine::Ref<INetworkTransport> transport;
  engine::EventToken vehicleToken_ = 0;
  engine::EventToken seatToken_ = 0;
  bool subscribed = false;
  bool localDriving = false;
  bool remotelyOccupied = false;
  float nextSnapshot = 0.0f;
  NetworkPoseInterpolator remoteMotion;
  SeatResult pendingSeatResult;
  double pendingSince_ = 0.0;
  bool abandonedRequest_ = false;
  bool warnedBadRecord_ = false;
};

}  // namespace Zor::Networking
