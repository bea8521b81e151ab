/*
 * Keeps the current room's fields in one persistent component and answers static queries from it.
 * Awake claims the singleton slot and OnDestroy gives it up; between the two, SetMatch and Clear
 * rewrite the fields and then raise Changed.
 */
#include "backend/MatchRoomState.h"

#include <algorithm>

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

engine::Ref<MatchRoomState> MatchRoomState::Instance() { return engine::Singleton<MatchRoomState>::Get(); }

engine::Ref<MatchRoomState> MatchRoomState::FindOrCreate() {
  if (auto state = Instance()) return state;
  // Adding the component runs Awake, which claims the slot, so Instance() already answers with
  // this object when the call returns.
  return engine::GameObject::Create(std::string(ObjectName))->AddComponent<MatchRoomState>();
}

std::string MatchRoomState::MatchId() {
  auto* i = engine::Singleton<MatchRoomState>::Get().get();
  return i ? i->matchId_ : std::string();
}
std::string MatchRoomState::Mode() {
  auto* i = engine::Singleton<MatchRoomState>::Get().get();
  return i ? i->mode_ : std::string();
}
std::string MatchRoomState::Region() {
  auto* i = engine::Singleton<MatchRoomState>::Get().get();
  return i ? i->region_ : std::string();
}
int MatchRoomState::MaxPlayers() {
  auto* i = engine::Singleton<MatchRoomState>::Get().get();
  return i ? i->maxPlayers_ : 0;
}
int MatchRoomState::MemberCount() {
  auto* i = engine::Singleton<MatchRoomState>::Get().get();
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
  // Raised after all five fields are written, so a handler that reads them sees the new room
  // whole.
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

void MatchRoomState::Awake() { engine::Singleton<MatchRoomState>::ClaimPersistent(this); }

// Frees the slot so that a later component can claim it; a duplicate that goes away leaves the
// first holder in place.
void MatchRoomState::OnDestroy() { engine::Singleton<MatchRoomState>::Release(this); }

}  // namespace Zor::Backend
