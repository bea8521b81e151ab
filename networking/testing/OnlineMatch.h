#pragma once
// GoOnline: what an online-match test sets up before its components wake: a signed-in session for `userId` and the
// match room "m-1" (solo, eu, 32 players, 3 members).
#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"

namespace Zor::Networking::testing {

inline void GoOnline(const std::string& userId = "user-1") {
  Backend::SupabaseSession::Save("token", "refresh", userId);
  engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
      ->AddComponent<Backend::MatchRoomState>()
      ->SetMatch("m-1", "solo", "eu", 32, 3);
}

}  // namespace Zor::Networking::testing
