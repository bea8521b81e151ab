/*
 * Passes seat changes of one vehicle between the local seat and a relay. Awake settles the
 * references and the id, OnEnable subscribes to both sides and OnDisable takes those subscriptions
 * back. A local enter or exit becomes an outgoing event, while an incoming one moves the sender's
 * proxy onto or off the seat point.
 */
#include "networking/NetworkVehicleSeatSync.h"

#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkVehicleSync.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {

void NetworkVehicleSeatSync::Awake() {
  transport = engine::RefCast<INetworkTransport>(transportBehaviour);
  if (!seat) seat = GetComponent<Vehicles::VehicleSeat>();
  if (engine::IsBlank(vehicleId)) vehicleId = gameObject()->name();
}

void NetworkVehicleSeatSync::OnEnable() {
  // The handlers hold this reference and test it on each call, so a call after the component is
  // gone does nothing.
  engine::Ref<NetworkVehicleSeatSync> self(this);
  if (Vehicles::VehicleSeat* s = seat.get()) {
    enteredToken_ = s->DriverEntered.Add([self](Player::ThirdPersonMotor* driver) {
      if (auto* sync = self.get()) sync->HandleLocalEntered(driver);
    });
    exitedToken_ = s->DriverExited.Add([self](Player::ThirdPersonMotor* driver) {
      if (auto* sync = self.get()) sync->HandleLocalExited(driver);
    });
    // The public seat can be reassigned while enabled, but the tokens belong to this one, so
    // OnDisable needs it.
    subscribedSeat_ = s;
  }
  if (INetworkTransport* t = transport.get()) {
    seatToken_ = t->AddSeatReceived([self](const NetworkSeatEvent& seatEvent) {
      if (auto* sync = self.get()) sync->HandleRemoteSeat(seatEvent);
    });
    subscribedTransport_ = t;
  }
}

void NetworkVehicleSeatSync::OnDisable() {
  if (Vehicles::VehicleSeat* s = subscribedSeat_.get()) {
    s->DriverEntered.Remove(enteredToken_);
    s->DriverExited.Remove(exitedToken_);
  }
  if (INetworkTransport* t = subscribedTransport_.get()) t->RemoveSeatReceived(seatToken_);
  subscribedSeat_.reset();
  subscribedTransport_.reset();
  enteredToken_ = exitedToken_ = seatToken_ = 0;
}

void NetworkVehicleSeatSync::SendSeat(Player::ThirdPersonMotor* driver, bool seated) {
  INetworkTransport* t = transport.get();
  if (!driver || !t || !t->IsConnected() || !Backend::SupabaseSession::IsSignedIn()) return;
  const auto* identity = driver->GetComponentInParent<NetworkPlayerIdentity>(true);
  // The identity may sit on an ancestor of the driver.
  if (identity && !identity->IsLocalPlayer()) return;
  NetworkSeatEvent seatEvent;
  seatEvent.playerId = Backend::SupabaseSession::UserId();
  seatEvent.vehicleId = vehicleId;
  seatEvent.seated = seated;
  seatEvent.accepted = false;
  seatEvent.timestamp = NetworkVehicleSync::UtcTimestamp();
  t->SendSeat(seatEvent);
}

void NetworkVehicleSeatSync::HandleRemoteSeat(const NetworkSeatEvent& seatEvent) {
  if (seatEvent.vehicleId != vehicleId || seatEvent.playerId == Backend::SupabaseSession::UserId()) return;
  RemotePlayerProxy* proxy = nullptr;
  // An event for a player without a proxy is dropped, not kept for later.
  if (!RemotePlayerProxy::TryFind(seatEvent.playerId, proxy)) return;
  const Vehicles::VehicleSeat* s = seat.get();
  proxy->SetVehicleSeat(s ? s->SeatPoint() : nullptr, seatEvent.seated);
}

}  // namespace Zor::Networking
