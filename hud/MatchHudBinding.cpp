/*
 * Hands an authored HUD's widgets to its controller on Awake, all or none: one missing reference
 * stops the whole hand-over.
 */
#include "hud/MatchHudBinding.h"

namespace Zor::Hud {

bool MatchHudBinding::IsComplete() const {
  return hud && healthBar && armorBar && ammoText && aliveText && medkitText && safeZoneWarningText && reloadButton &&
         healButton && compassRoot && minimapRoot && movementJoystickRoot && actionButtonsRoot && weaponPanelRoot;
}

void MatchHudBinding::Awake() {
  if (!IsComplete()) {
    engine::Log::Error(kIncompleteError, this);
    SetEnabled(false);
    return;
  }
  // The layout roots are checked but not passed on; hud is set here because IsComplete() has
  // tested it.
  hud->ConfigureWidgets(healthBar.get(), armorBar.get(), ammoText.get(), aliveText.get(), medkitText.get(),
                        safeZoneWarningText.get(), reloadButton.get(), healButton.get());
}

}  // namespace Zor::Hud
