#pragma once
// LootClaimSubscription: one loot object's subscription to the relay transport's claim answers. Subscribes once to
// the transport it is given and removes the handler from that same transport, even when the object has found
// another since.
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "networking/INetworkTransport.h"

namespace Zor::Inventory {

class LootClaimSubscription {
 public:
  using Handler = std::function<void(const Networking::NetworkLootClaimEvent&)>;

  /// Subscribes `handler` to `transport`'s claim answers; nothing when already subscribed or without a transport.
  void Subscribe(Networking::INetworkTransport* transport, Handler handler);
  /// Removes the handler from the transport it was added to (if that still exists).
  void Unsubscribe();
  bool subscribed() const { return subscribed_; }

 private:
  bool subscribed_ = false;
  engine::Ref<Networking::INetworkTransport> subscribedTo_;
  engine::EventToken token_ = 0;
};

}  // namespace Zor::Inventory
