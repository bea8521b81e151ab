#pragma once
// MobileMatchControlsInstaller: installs the touch controls of a match: the event system, the touch input bridge,
// the gameplay adapter on the local player (whose desktop rig it switches off) and the touch-control canvas
// "MobileCombatHUD" (sort order 100): the look area, the move stick, sixteen action buttons with their icons and
// labels, the context-action presenter on USE, the top badge and the phase visibility. Idempotent: a canvas of that
// name, authored or built before, is never built again. The icon atlas and the stick's texture are loaded once per
// application. The building steps are public so that other screens can make pieces alike.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "player/MobileButtonActionType.h"

namespace engine {
class Texture2D;
class Text;
}  // namespace engine
namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Hud {

class MobileMatchControlsInstaller {
 public:
  static constexpr std::string_view kCanvasName = "MobileCombatHUD";
  static constexpr int kSortingOrder = 100;
  static constexpr std::string_view kJoystickTexturePath = "UI/mobile_joystick";
  static constexpr std::string_view kActionAtlasPath = "QAM/UI/qam_action_icons_3d";
  static constexpr std::string_view kRetryObjectName = "QAM_MobileControlsInstallRetry";

  /// Background of the top badge.
  static constexpr engine::Color Panel{0.025f, 0.055f, 0.09f, 0.72f};
  /// Background of every action button but FIRE.
  static constexpr engine::Color PanelStrong{0.025f, 0.055f, 0.09f, 0.9f};
  /// Background of FIRE.
  static constexpr engine::Color Accent{0.9f, 0.43f, 0.05f, 0.96f};
  /// Every button label.
  static constexpr engine::Color TextColor{0.96f, 0.94f, 0.89f, 1.0f};

  /// One action button of the canvas, in sibling order.
  struct ButtonSpec {
    std::string_view name;
    std::string_view label;
    float anchorX, anchorY, width, height;
    bool accent;
    Input::MobileButtonActionType action;
    int labelSize;
    int iconCell;  ///< 0..7, or -1 for none
  };
  static const ButtonSpec kButtons[16];

  /// True when a participant to attach the controls to was found (the local one, else the first one); builds the
  /// canvas unless an object "MobileCombatHUD" exists.
  static bool Install();
  /// Start-up hook, once after the first scene: in a scene named "Match" (ignoring case) without a retry, creates
  /// "QAM_MobileControlsInstallRetry", which calls Install every 0.2 s for at most 20 s.
  static void InstallAfterSceneLoad();

  // Building steps.
  static void EnsureEventSystem();
  /// Creates "MobileInputBridge" with the bridge when there is no bridge.
  static void EnsureBridge();
  /// The first local participant, else the first one found, else null.
  static BattleRoyale::MatchParticipant* FindLocalParticipant();
  static engine::GameObject* CreateLookArea(engine::Transform* root);
  static engine::GameObject* CreateJoystick(engine::Transform* root);
  static engine::GameObject* CreateActionButton(engine::Transform* root, std::string_view name, std::string_view label,
                                                float anchorX, float anchorY, float width, float height,
                                                const engine::Color& color, Input::MobileButtonActionType action,
                                                int labelSize, int iconCell);
  static engine::GameObject* CreateTopBadge(engine::Transform* root, std::string_view label, float anchorX,
                                            float anchorY);
  /// The atlas cell `iconCell` (0..7) on "Icon"; nothing for other cells. A missing atlas logs an error (for every
  /// call) and makes no icon.
  static engine::GameObject* CreateActionIcon(engine::Transform* parent, int iconCell);
  /// A button label "Label": lower part of the parent, centred, best fit between 10 and `size`.
  static engine::Text* CreateLabel(engine::Transform* parent, std::string_view text, int size);

  /// The textures, loaded on first use (null when missing).
  static std::shared_ptr<engine::Texture2D> ActionAtlas();
  static std::shared_ptr<engine::Texture2D> JoystickTexture();

  MobileMatchControlsInstaller() = delete;
};

}  // namespace Zor::Hud
