/*
 * Holds the lobby's current squad for the whole process and raises Changed after each update, so
 * listeners see the finished state.
 */
#include "backend/SquadLobbyState.h"

#include <algorithm>

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

engine::Ref<SquadLobbyState> SquadLobbyState::Instance() { return engine::Singleton<SquadLobbyState>::Get(); }

bool SquadLobbyState::HasSquad() const { return !engine::IsBlank(squadId); }

bool SquadLobbyState::AllReady() const {
  // all_of is true for an empty range, so the first test keeps a squad without members from
  // counting as ready.
  return !members.empty() && std::all_of(members.begin(), members.end(), [](const Member& m) { return m.is_ready; });
}

void SquadLobbyState::SetSquad(std::string_view newSquadId, bool leader) {
  squadId = newSquadId;
  isLeader = leader;
  // The old members belong to the previous squad; the list stays empty until SetMembers.
  members.clear();
  Changed.Raise();
}

void SquadLobbyState::SetMembers(std::vector<Member> newMembers) {
  members = std::move(newMembers);
  Changed.Raise();
}

void SquadLobbyState::Clear() {
  squadId.clear();
  isLeader = false;
  members.clear();
  Changed.Raise();
}

void SquadLobbyState::Awake() { engine::Singleton<SquadLobbyState>::ClaimPersistent(this); }

void SquadLobbyState::OnDestroy() { engine::Singleton<SquadLobbyState>::Release(this); }

}  // namespace Zor::Lobby
