#include "backend/LobbyState.h"

#include "backend/PerApplication.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {
namespace {

struct State {
  engine::Ref<LobbyState> instance;
};

State& S() { return Backend::PerApplication<State>(); }

}  // namespace

engine::Ref<LobbyState> LobbyState::Instance() { return S().instance; }

void LobbyState::SetMode(MatchMode mode) {
  selectedMode = mode;
  Changed.Raise();
}

void LobbyState::SetCharacter(std::string_view characterId) {
  if (engine::IsBlank(characterId)) return;
  selectedCharacterId = characterId;
  Changed.Raise();
}

void LobbyState::SetDisplayName(std::string_view value) {
  displayName = engine::IsBlank(value) ? std::string(DefaultDisplayName)
                                       : engine::Utf16Left(engine::Trim(value), MaxDisplayNameLength);
  Changed.Raise();
}

void LobbyState::Awake() {
  auto& s = S();
  if (s.instance && s.instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  s.instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void LobbyState::OnDestroy() {
  auto& s = S();
  if (s.instance.unsafeRaw() == this) s.instance.reset();
}

}  // namespace Zor::Lobby
