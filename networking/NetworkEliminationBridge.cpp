/*
 * Polls for a transport each frame until one exists, then forwards its eliminations to the kill
 * feed until the object is destroyed.
 */
#include "networking/NetworkEliminationBridge.h"

#include "backend/SupabaseSession.h"
#include "hud/KillFeedBus.h"

namespace Zor::Networking {

void NetworkEliminationBridge::Update() {
  if (subscribed) return;
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  if (!found) return;
  // The callback captures this object, so the token is kept for OnDestroy to remove it before the
  // object goes away.
  eliminationToken =
      found->AddEliminationReceived([this](const NetworkEliminationEvent& e) { HandleElimination(e); });
  transport = found;
  subscribed = true;
}

void NetworkEliminationBridge::HandleElimination(const NetworkEliminationEvent& elimination) {
  Hud::KillFeedBus::ReportNetworkElimination(elimination.killerId, elimination.victimId,
                                             Backend::SupabaseSession::UserId());
}

void NetworkEliminationBridge::OnDestroy() {
  if (!subscribed) return;
  // The transport may already be gone, and then nothing is left to unsubscribe from.
  if (INetworkTransport* relay = transport.get()) relay->RemoveEliminationReceived(eliminationToken);
}

}  // namespace Zor::Networking
