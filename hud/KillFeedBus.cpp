#include "hud/KillFeedBus.h"

#include "engine/core/Singleton.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

struct KillFeedState {
  int localPlayerKills = 0;
  engine::Event<KillFeedBus::Participant*, KillFeedBus::Participant*> killReported;
};

KillFeedState& State() { return engine::PerApplication<KillFeedState>(); }

}  // namespace

void KillFeedBus::Report(Participant* attacker, Participant* victim) {
  auto& state = State();
  if (attacker && attacker->IsLocalPlayer() && victim && victim != attacker) ++state.localPlayerKills;
  state.killReported.Raise(attacker, victim);
}

int KillFeedBus::LocalPlayerKills() { return State().localPlayerKills; }

void KillFeedBus::ResetForMatch() { State().localPlayerKills = 0; }

engine::Event<KillFeedBus::Participant*, KillFeedBus::Participant*>& KillFeedBus::KillReported() {
  return State().killReported;
}

}  // namespace Zor::Hud
