#pragma once
// HudCanvasBuilder: the conventions every HUD canvas built in code follows, written once. Panels make their canvas,
// rectangles, images, texts and buttons through it and state only their own numbers:
// - a canvas is a root object carrying, in one step, a screen-space overlay canvas with its own sorting (override on)
//   at a fixed sort order, a scaler that scales with the screen size from the reference resolution 1920 x 1080
//   matching width and height with weight 0.5 (every position and size of the HUD is in these reference pixels),
//   MobileSafeArea on the canvas object (unless the panel opts out), and a pointer raycaster exactly when it holds
//   buttons (display-only canvases have none);
// - texts use the toolkit's built-in font (when it cannot be had, the text keeps its default), are English literals,
//   and are never tap targets; neither are labels, icons, bars and masks: only buttons and drag areas take touches;
// - a panel that needs the local player asks FindLocalParticipant (the first MatchParticipant with the local flag)
//   and asks again at its own interval while there is none; HUD timing uses unscaled time;
// - self-installing panels are created only in the scene "Match" (IsMatchScene).
// The stacking order of the match screen's canvases is listed at kSortOrders (higher is drawn above and takes taps
// first). The builders never fail: a missing parent makes a root object.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Hud {

class HudCanvasBuilder {
 public:
  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;
  static constexpr float kMatchWidthOrHeight = 0.5f;

  /// Sort orders of the match screen's overlay canvases, by canvas object name.
  struct SortOrder {
    std::string_view canvas;
    int order;
  };
  static constexpr SortOrder kSortOrders[] = {
      {"RuntimeStatusHUD", 90},         {"QAM_KillFeedCanvas", 92},
      {"MinimapCanvas", 92},            {"QAM_OpticOverlayCanvas", 93},
      {"SquadTeamHudCanvas", 93},       {"QAM_DirectionalCueCanvas", 94},
      {"SquadVoiceCanvas", 95},         {"MobileCombatHUD", 100},
      // Tappable panels over the touch controls' look area, which covers most of the screen's right side and top.
      {"QAM_NearbyLootCanvas", 101},    {"SquadDropFollowCanvas", 101},
      {"QAM_BackpackCanvas", 112},      {"QAM_SpectatorCanvas", 480},
      {"ResultsCanvas", 500},           {"FlashCanvas", 2000},
  };

  /// A canvas object `name` following the conventions: overlay, own sorting at `sortingOrder`, the reference
  /// scaler, a raycaster when `holdsButtons`, MobileSafeArea when `fitSafeArea`. A root object, or a child of
  /// `parent` (an object without a canvas, so the new canvas is still a root canvas) when one is given.
  static engine::GameObject* CreateCanvas(std::string_view name, int sortingOrder, bool holdsButtons,
                                          bool fitSafeArea = true, engine::Transform* parent = nullptr);
  /// A child object `name` with a rectangle (default layout).
  static engine::RectTransform* CreateRect(engine::Transform* parent, std::string_view name);
  /// Anchors from `anchorMin` to `anchorMax` with both offsets 0.
  static void Stretch(engine::RectTransform* rect, const engine::Vector2& anchorMin, const engine::Vector2& anchorMax);
  /// Anchored at one point with a pivot, a size in reference pixels and a position from the anchor.
  static void Place(engine::RectTransform* rect, const engine::Vector2& anchor, const engine::Vector2& pivot,
                    const engine::Vector2& size, const engine::Vector2& position = {0.0f, 0.0f});
  /// An image in `color` on a new child; it takes touches only when `takesTouches`.
  static engine::Image* CreateImage(engine::Transform* parent, std::string_view name, const engine::Color& color,
                                    bool takesTouches);
  /// A raw image showing `texture` (may be none) through `uvRect` on a new child.
  static engine::RawImage* CreateRawImage(engine::Transform* parent, std::string_view name,
                                          std::shared_ptr<engine::Texture> texture, const engine::Rect& uvRect,
                                          const engine::Color& color, bool takesTouches);
  /// A text on a new child in the built-in font: never a tap target.
  static engine::Text* CreateText(engine::Transform* parent, std::string_view name, std::string_view text, int fontSize,
                                  engine::TextAnchor alignment, const engine::Color& color);
  /// Best fit between `minSize` and `maxSize` (the font size is set to `maxSize`).
  static void SetBestFit(engine::Text* text, int minSize, int maxSize);
  /// A tappable button on a new child: an image in `color` (its target graphic) with a centred "Label" filling it.
  static engine::Button* CreateButton(engine::Transform* parent, std::string_view name, std::string_view label,
                                      const engine::Color& color, int labelSize, const engine::Color& labelColor);

  /// Writes the text only when it differs, so a read-out that did not change is never laid out again; true when it
  /// wrote. A null text is skipped.
  static bool WriteText(engine::Text* text, std::string_view value);
  /// Sets the colour only when it differs; a null graphic is skipped.
  static void WriteColor(engine::Graphic* graphic, const engine::Color& color);
  /// Sets the object's active state only when it differs; a null object is skipped.
  static void SetShown(engine::GameObject* object, bool shown);
  /// A black text outline in `color` at `distance`.
  static void AddOutline(engine::Text* text, const engine::Color& color, const engine::Vector2& distance);

  /// The scene's event system: an existing one (inactive ones included) is activated, enabled and given a pointer
  /// input module when it has none; otherwise a new persistent "EventSystem" with its pointer input module.
  static engine::EventSystem* EnsureEventSystem();
  /// The first MatchParticipant (scene order) whose local flag is set; with `anyWhenNoneLocal` the first one found
  /// when none is local; null when there are none.
  static BattleRoyale::MatchParticipant* FindLocalParticipant(bool anyWhenNoneLocal = false);
  /// True when the active scene is named "Match" (ignoring case).
  static bool IsMatchScene();
  /// For panels that end with the match scene: outside it, destroys `self`'s object and gives true.
  static bool LeaveOutsideMatchScene(engine::Component* self);
  /// The start-up hook of a self-installing panel: in the scene "Match" (ignoring case) without a T, creates the
  /// object `objectName` with one. Returns the T created, or null.
  template <class T>
  static T* InstallOnce(std::string_view objectName) {
    if (!IsMatchScene() || engine::FindObjectOfType<T>()) return nullptr;
    return engine::GameObject::Create(std::string(objectName))->AddComponent<T>().get();
  }

  HudCanvasBuilder() = delete;
};

}  // namespace Zor::Hud
