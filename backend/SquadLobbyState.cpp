#include "backend/SquadLobbyState.h"

#include <algorithm>

#include "backend/PerApplication.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {
namespace {

struct State {
  engine::Ref<SquadLobbyState> instance;
};

State& S() { return Backend::PerApplication<State>(); }

}  // namespace

engine::Ref<SquadLobbyState> SquadLobbyState::Instance() { return S().instance; }

bool SquadLobbyState::HasSquad() const { return !engine::IsBlank(squadId); }

bool SquadLobbyState::AllReady() const {
  return !members.empty() && std::all_of(members.begin(), members.end(), [](const Member& m) { return m.is_ready; });
}

void SquadLobbyState::SetSquad(std::string_view newSquadId, bool leader) {
  squadId = newSquadId;
  isLeader = leader;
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

void SquadLobbyState::Awake() {
  auto& s = S();
  if (s.instance && s.instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  s.instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void SquadLobbyState::OnDestroy() {
  auto& s = S();
  if (s.instance.unsafeRaw() == this) s.instance.reset();
}

}  // namespace Zor::Lobby
