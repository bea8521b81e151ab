/*
 * Puts the squad follow button into the scene through the shared one-time install helper.
 */
#include "hud/SquadDropFollowHudInstaller.h"

#include "hud/HudCanvasBuilder.h"
#include "hud/SquadDropFollowHudRuntime.h"

namespace Zor::Hud {

void SquadDropFollowHudInstaller::Install() {
  HudCanvasBuilder::InstallOnce<SquadDropFollowHudRuntime>(SquadDropFollowHudRuntime::kObjectName);
}

}  // namespace Zor::Hud
