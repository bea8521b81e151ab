#pragma once
// MatchHudBinding: the check an authored match HUD makes when it is created: every approved widget and the five
// layout anchors must be wired. When they are, the bars, labels and buttons go to the BattleRoyaleHud; otherwise it
// logs "ZOR Match HUD binding is incomplete. Runtime HUD generation is disabled; wire all approved HUD widgets in
// Match." (an error, with itself as the context) and disables itself, leaving the HUD unconfigured. Acts once, at
// creation. At most one per object. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "hud/BattleRoyaleHud.h"

namespace Zor::Hud {

class MatchHudBinding : public engine::Behaviour {
  ZOR_COMPONENT(MatchHudBinding)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr std::string_view kIncompleteError =
      "ZOR Match HUD binding is incomplete. Runtime HUD generation is disabled; wire all approved HUD widgets in "
      "Match.";

  /// Every field is set.
  bool IsComplete() const;

  void Awake() override;

  // HUD controller.
  engine::Ref<BattleRoyaleHud> hud;
  // Approved HUD widgets.
  engine::Ref<engine::Slider> healthBar;
  engine::Ref<engine::Slider> armorBar;
  engine::Ref<engine::Text> ammoText;
  engine::Ref<engine::Text> aliveText;
  engine::Ref<engine::Text> medkitText;
  engine::Ref<engine::Text> safeZoneWarningText;
  engine::Ref<engine::Button> reloadButton;
  engine::Ref<engine::Button> healButton;
  // Visual contract anchors: only required to exist.
  engine::Ref<engine::RectTransform> compassRoot;
  engine::Ref<engine::RectTransform> minimapRoot;
  engine::Ref<engine::RectTransform> movementJoystickRoot;
  engine::Ref<engine::RectTransform> actionButtonsRoot;
  engine::Ref<engine::RectTransform> weaponPanelRoot;

  ZOR_FIELDS(hud, healthBar, armorBar, ammoText, aliveText, medkitText, safeZoneWarningText, reloadButton, healButton,
             compassRoot, minimapRoot, movementJoystickRoot, actionButtonsRoot, weaponPanelRoot)
};

}  // namespace Zor::Hud
