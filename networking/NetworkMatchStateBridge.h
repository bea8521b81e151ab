#pragma once
// NetworkMatchStateBridge: applies the relay's match state (alive count, participant total, winner, finished) to the
// match manager, which it switches to the relay's authority. It looks for the manager and the transport every frame
// until it has subscribed, then never again; a match state that arrives while it knows no manager is dropped.
#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkMatchState.h"

namespace Zor::BattleRoyale {
class MatchManager;
}

namespace Zor::Networking {

class NetworkMatchStateBridge : public engine::Behaviour {
  ZOR_COMPONENT(NetworkMatchStateBridge)
 public:
  static constexpr const char* kObjectName = "NetworkMatchStateBridge";

  /// Hands one match state to the match manager (dropped without one).
  void HandleMatchState(const NetworkMatchState& state);
  /// Subscribed to a transport.
  bool IsSubscribed() const { return subscribed; }

  /// Takes the match manager and switches it to the relay's authority.
  void Awake() override;
  /// Until subscribed: the manager (when still missing), then the transport.
  void Update() override;
  /// Stops listening.
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void TakeManager();

  engine::Ref<INetworkTransport> transport;
  engine::Ref<BattleRoyale::MatchManager> manager;
  engine::EventToken matchStateToken{};
  bool subscribed = false;
};

}  // namespace Zor::Networking
