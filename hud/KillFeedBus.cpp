/*
 * Counts the local player's kills and passes eliminations on to listeners. The calls share one
 * per-application state, and the two reports that can count a kill do so before raising their
 * event, so a handler that reads the count already sees the new value.
 */
#include "hud/KillFeedBus.h"

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

struct KillFeedState {
  int localPlayerKills = 0;
  engine::Event<KillFeedBus::Participant*, KillFeedBus::Participant*> killReported;
  engine::Event<std::string, std::string> networkKillReported;
};

KillFeedState& State() { return engine::PerApplication<KillFeedState>(); }

}  // namespace

void KillFeedBus::Report(Participant* attacker, Participant* victim) {
  auto& state = State();
  // The victim needs its own null check: a null victim differs from the attacker, so the
  // comparison alone would count a kill.
  if (attacker && attacker->IsLocalPlayer() && victim && victim != attacker) ++state.localPlayerKills;
  state.killReported.Raise(attacker, victim);
}

void KillFeedBus::ReportNetworkElimination(std::string_view killerId, std::string_view victimId,
                                           std::string_view localPlayerId) {
  auto& state = State();
  // Without the blank test an empty killer id would equal an empty local id and count whenever the
  // victim id differed.
  if (!engine::IsBlank(killerId) && killerId == localPlayerId && killerId != victimId) ++state.localPlayerKills;
  state.networkKillReported.Raise(ShortName(killerId), ShortName(victimId));
}

void KillFeedBus::ReportNetwork(std::string_view killerName, std::string_view victimName) {
  State().networkKillReported.Raise(std::string(killerName), std::string(victimName));
}

std::string KillFeedBus::ShortName(std::string_view id) {
  if (engine::IsBlank(id)) return std::string(kBlankName);
  return engine::Utf16Left(id, kShortNameLength);
}

int KillFeedBus::LocalPlayerKills() { return State().localPlayerKills; }

void KillFeedBus::SetLocalPlayerKills(int kills) { State().localPlayerKills = kills; }

void KillFeedBus::ResetForMatch() { State().localPlayerKills = 0; }

engine::Event<KillFeedBus::Participant*, KillFeedBus::Participant*>& KillFeedBus::KillReported() {
  return State().killReported;
}

engine::Event<std::string, std::string>& KillFeedBus::NetworkKillReported() { return State().networkKillReported; }

}  // namespace Zor::Hud
