#pragma once
// NetworkEliminationBridge: hands every elimination the relay announces to the kill feed with the signed-in user as
// the local player, so the feed counts the local player's kills and shows the message. It looks for the transport
// every frame until it has one, then keeps that subscription for its life. Main thread only.
#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkEliminationEvent.h"

namespace Zor::Networking {

class NetworkEliminationBridge : public engine::Behaviour {
  ZOR_COMPONENT(NetworkEliminationBridge)
 public:
  static constexpr const char* kObjectName = "NetworkEliminationBridge";

  /// Passes one relayed elimination to the kill feed, ids unchanged.
  void HandleElimination(const NetworkEliminationEvent& elimination);
  /// Subscribed to a transport.
  bool IsSubscribed() const { return subscribed; }

  /// Until subscribed: looks for the transport.
  void Update() override;
  /// Stops listening.
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  engine::Ref<INetworkTransport> transport;
  engine::EventToken eliminationToken{};
  bool subscribed = false;
};

}  // namespace Zor::Networking
