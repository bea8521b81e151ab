#pragma once
// Zor::Networking::NetworkVehicleSeatSync: the driver seat of a vehicle whose seat is a `VehicleSeat`, shared through
// the match relay without arbitration. It announces the local player entering and leaving the seat, and seats other
// players' proxies on it (or takes them off) as their seat events arrive, whether or not the relay accepted them.
// Only a scene carries it; its transport is the scene component set in `transportBehaviour`. Nothing here logs.
// Main thread only.
#include <string>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "player/ThirdPersonMotor.h"
#include "player/VehicleSeat.h"

namespace Zor::Networking {

struct NetworkSeatEvent;

class NetworkVehicleSeatSync : public engine::Behaviour {
  ZOR_COMPONENT(NetworkVehicleSeatSync)

 public:
  const std::string& VehicleId() const { return vehicleId; }
  Vehicles::VehicleSeat* Seat() const { return seat.get(); }
  INetworkTransport* Transport() const { return transport.get(); }

  /// The seat's DriverEntered / DriverExited: announce the driver seated / leaving.
  void HandleLocalEntered(Player::ThirdPersonMotor* driver) { SendSeat(driver, true); }
  void HandleLocalExited(Player::ThirdPersonMotor* driver) { SendSeat(driver, false); }
  /// Another player's seat event for this vehicle seats (or unseats) that player's proxy on the seat point.
  void HandleRemoteSeat(const NetworkSeatEvent& seatEvent);
  /// Sends a seat event for `driver` when it is the local player (no identity counts as local), the transport is
  /// connected and the user signed in.
  void SendSeat(Player::ThirdPersonMotor* driver, bool seated);

  // Settings.
  std::string vehicleId = "vehicle_01";               ///< the id on the wire; blank at creation: the object's name
  engine::Ref<Vehicles::VehicleSeat> seat;            ///< unset at creation: the one on the same object
  engine::Ref<engine::Behaviour> transportBehaviour;  ///< the scene component that implements the transport

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(vehicleId, seat, transportBehaviour)

 private:
  engine::Ref<INetworkTransport> transport;
  engine::Ref<Vehicles::VehicleSeat> subscribedSeat_;
  engine::Ref<INetworkTransport> subscribedTransport_;
  engine::EventToken enteredToken_ = 0;
  engine::EventToken exitedToken_ = 0;
  engine::EventToken seatToken_ = 0;
};

}  // namespace Zor::Networking
