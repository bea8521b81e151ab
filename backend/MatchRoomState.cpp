#include "backend/MatchRoomState.h"

#include <algorithm>

#include "backend/PerApplication.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

struct State {
  engine::Ref<MatchRoomState> instance;
};

State& S() { return PerApplication<State>(); }

}  // namespace

engine::Ref<MatchRoomState> MatchRoomState::Instance() { return S().instance; }

std::string MatchRoomState::MatchId() {
  auto* i = S().instance.get();
  return i ? i->matchId_ : std::string();
}
std::string MatchRoomState::Mode() {
  auto* i = S().instance.get();
  return i ? i->mode_ : std::string();
}
std::string MatchRoomState::Region() {
  auto* i = S().instance.get();
  return i ? i->region_ : std::string();
}
int MatchRoomState::MaxPlayers() {
  auto* i = S().instance.get();
  return i ? i->maxPlayers_ : 0;
}
int MatchRoomState::MemberCount() {
  auto* i = S().instance.get();
  return i ? i->memberCount_ : 0;
}
bool MatchRoomState::HasMatch() { return !engine::IsBlank(MatchId()); }

void MatchRoomState::SetMatch(std::string_view newMatchId, std::string_view newMode, std::string_view newRegion,
                              int newMaxPlayers, int newMemberCount) {
  matchId_ = newMatchId;
  mode_ = newMode;
  region_ = newRegion;
  maxPlayers_ = std::max(0, newMaxPlayers);
  memberCount_ = std::max(0, newMemberCount);
  Changed.Raise();
}

void MatchRoomState::Clear() {
  matchId_.clear();
  mode_.clear();
  region_.clear();
  maxPlayers_ = 0;
  memberCount_ = 0;
  Changed.Raise();
}

void MatchRoomState::Awake() {
  auto& s = S();
  if (s.instance && s.instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  s.instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void MatchRoomState::OnDestroy() {
  auto& s = S();
  if (s.instance.unsafeRaw() == this) s.instance.reset();
}

}  // namespace Zor::Backend
