/*
 * Carries match states from the transport's event to the match manager. TakeManager finds the
 * manager and puts it under the relay's authority, Update subscribes once, HandleMatchState places
 * a local winner and then forwards the state, and OnDestroy gives the subscription back by its
 * token.
 */
#include "networking/NetworkMatchStateBridge.h"

#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"

namespace Zor::Networking {

void NetworkMatchStateBridge::TakeManager() {
  // The published instance comes first, the scene search second. If both fail, manager keeps its
  // value and Update can try again.
  engine::Ref<BattleRoyale::MatchManager> instance = BattleRoyale::MatchManager::Instance();
  BattleRoyale::MatchManager* found = instance ? instance.get() : engine::FindObjectOfType<BattleRoyale::MatchManager>();
  if (!found) return;
  manager = found;
  found->SetNetworkAuthoritative(true);
}

void NetworkMatchStateBridge::Awake() { TakeManager(); }

void NetworkMatchStateBridge::Update() {
  if (subscribed) return;
  // This must come before subscribing: once subscribed is set, the early return above ends the
  // search for a manager.
  if (!manager) TakeManager();
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  if (!found) return;
  // The handler captures this, so it must be removed before the bridge is gone; OnDestroy does
  // that with the token.
  matchStateToken = found->AddMatchStateReceived([this](const NetworkMatchState& s) { HandleMatchState(s); });
  transport = found;
  subscribed = true;
}

void NetworkMatchStateBridge::HandleMatchState(const NetworkMatchState& state) {
  // The relay named this player the winner: first place, before the finish is raised (nothing else places a winner
  // the relay declared).
  if (state.finished && !engine::IsBlank(state.winnerId) && state.winnerId == Backend::SupabaseSession::UserId()) {
    for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (participant->IsLocalPlayer()) participant->SetPlacement(1);
    }
  }
  if (BattleRoyale::MatchManager* target = manager.get())
    target->ApplyAuthoritativeState(state.aliveCount, state.totalCount, state.winnerId, state.finished);
}

void NetworkMatchStateBridge::OnDestroy() {
  if (!subscribed) return;
  // The transport may have gone first, hence the check.
  if (INetworkTransport* relay = transport.get()) relay->RemoveMatchStateReceived(matchStateToken);
}

}  // namespace Zor::Networking
