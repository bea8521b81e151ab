/*
 * Puts the squad teammate markers into the scene through the shared one-time install helper.
 */
#include "hud/SquadTeamHudInstaller.h"

#include "hud/HudCanvasBuilder.h"
#include "hud/SquadTeamHudRuntime.h"

namespace Zor::Hud {

void SquadTeamHudInstaller::Install() {
  HudCanvasBuilder::InstallOnce<SquadTeamHudRuntime>(SquadTeamHudRuntime::kObjectName);
}

}  // namespace Zor::Hud
