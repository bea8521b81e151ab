/*
 * Pairs an added claim handler with its removal through a flag, a token and a reference to the
 * transport.
 */
#include "player/LootClaimSubscription.h"

namespace Zor::Inventory {

void LootClaimSubscription::Subscribe(Networking::INetworkTransport* transport, Handler handler) {
  if (subscribed_ || !transport) return;
  token_ = transport->AddLootClaimReceived(std::move(handler));
  subscribedTo_ = transport;
  subscribed_ = true;
}

void LootClaimSubscription::Unsubscribe() {
  if (!subscribed_) return;
  // A destroyed transport yields null here, so only the local state is reset.
  if (Networking::INetworkTransport* t = subscribedTo_.get()) t->RemoveLootClaimReceived(token_);
  subscribedTo_.reset();
  token_ = 0;
  subscribed_ = false;
}

}  // namespace Zor::Inventory
