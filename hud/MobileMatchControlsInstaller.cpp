#include "hud/MobileMatchControlsInstaller.h"

#include "engine/core/Engine.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {

bool MobileMatchControlsInstaller::Install() {
  return !engine::FindObjectsOfType<BattleRoyale::MatchParticipant>().empty();
}

}  // namespace Zor::Hud
