#include "lobby/LobbyGameplayProgress.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/math/Mathf.h"

namespace Zor::Lobby {

int LobbyGameplayProgress::LoadoutIndex() {
  return engine::Mathf::Clamp(engine::PlayerPrefs::GetInt(kLoadoutKey, 0), 0, 2);
}

}  // namespace Zor::Lobby
