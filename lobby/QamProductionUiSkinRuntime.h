#pragma once
// QamProductionUiSkinRuntime: dresses the code-built interface after the fact. A persistent service made once per
// launch after the first scene load; after every scene load (and at start-up) it makes three passes (two frames and
// 0.08 s of real time, then 0.35 s and 0.9 s more) over every button, then text, then image of the loaded scenes and
// the persistent objects, inactive ones included, in every scene except "AuthorityTrial" (exact name). Two looks:
// - inside the lobby screen (below an object named exactly "ProductionLobbyCanvas") a flat dark look with light
//   sprite buttons, whose role (primary, Google, danger) comes from the button's exact object name;
// - everywhere else, the match's HUD included, metal and orange: sliced metal sprites on buttons and panels, round
//   sprites on square combat buttons, orange for primary actions, ivory text with drop shadows; roles come from
//   English words in the lower-cased object name and English or Arabic words in the lower-cased label.
// The seven sprites load once per application; while any of the general-look ones is missing an error is logged at
// each pass routine and no pass styles anything. Elements created after the last pass keep their look. Main thread
// only.
#include <initializer_list>
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zor::Presentation {

class QamProductionUiSkinRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamProductionUiSkinRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_ProductionUiSkinRuntime";
  static constexpr std::string_view LobbyCanvasName = "ProductionLobbyCanvas";
  static constexpr std::string_view SkippedScene = "AuthorityTrial";
  static constexpr std::string_view LobbyButtonPath = "QAM/UI/Vantly/button";
  static constexpr std::string_view LobbyPrimaryPath = "QAM/UI/Vantly/primary";
  static constexpr std::string_view MetalPanelPath = "QAM/UI/qam_ui_panel_static";
  static constexpr std::string_view MetalButtonPath = "QAM/UI/qam_ui_button_static";
  static constexpr std::string_view OrangeButtonPath = "QAM/UI/qam_ui_button_orange_static";
  static constexpr std::string_view RoundMetalPath = "QAM/UI/qam_ui_round_static";
  static constexpr std::string_view RoundOrangePath = "QAM/UI/qam_ui_round_orange_static";
  static constexpr std::string_view MissingSpritesError =
      "QAM production UI static skin assets are missing or not imported as sprites.";
  /// Nine-slice border, in pixels, of a sprite made over a plain texture.
  static constexpr float TextureSpriteBorder = 12.0f;

  static engine::Color TextIvory() { return engine::Color(0.94f, 0.89f, 0.78f, 1.0f); }
  static engine::Color PressedOrange() { return engine::Color(0.88f, 0.26f, 0.015f, 1.0f); }

  /// The seven sprites of this application (none until EnsureSprites found them).
  struct Sprites {
    std::shared_ptr<engine::Sprite> lobbyButton, lobbyPrimary, metalPanel, metalButton, orangeButton, roundMetal,
        roundOrange;
  };
  static const Sprites& sprites();

  /// The start-up hook: once per launch, in any first scene, the persistent object with the service.
  static void Bootstrap();
  /// The installed service, or none.
  static engine::Ref<QamProductionUiSkinRuntime> Instance();

  /// Loads the seven sprites unless the metal button is loaded; logs the error when a general-look one is missing.
  static void EnsureSprites();
  /// The sprite at the path, else the first sprite at or below it, else one over the whole texture there (pivot at
  /// the centre, 100 pixels per unit, a 12-pixel border on every side), else none.
  static std::shared_ptr<engine::Sprite> LoadSprite(std::string_view resourcePath);
  /// One pass: every button, then every text, then every image (nothing in "AuthorityTrial" or without sprites).
  static void ApplyAll();
  /// Styles a button in the look of its place (the lobby look below the lobby canvas).
  static void StyleButton(engine::Button& button);
  /// The lobby look of a button: role by exact object name ("Start", "Solo", "Equip", "SignIn" primary;
  /// "GoogleSignIn"; "DeleteAccount", "SignOut", "Leave" danger).
  static void StyleLobbyButton(engine::Button& button);
  /// Styles a text outside buttons in the look of its place.
  static void StyleText(engine::Text& text);
  /// Styles an image without a button on its object: lobby panels, general combat actions and panels.
  static void StylePanelOrAction(engine::Image& image);
  /// True when an ancestor of `t` (or `t` itself) is named exactly "ProductionLobbyCanvas".
  static bool IsLobby(const engine::Transform* t);
  /// False for an empty `s`; else whether it contains any key (ordinal).
  static bool ContainsAny(std::string_view s, std::initializer_list<std::string_view> keys);
  /// Both sides at least 18 and differing by less than 28 % of the longer.
  static bool IsSquareish(const engine::RectTransform* rt);
  /// A combat word in the lower-cased name, else a combat word in the lower-cased label.
  static bool IsCombatAction(std::string_view name, std::string_view text);
  /// The metal, orange or round sprite, sliced and white, with its shadow and outline (nothing without the sprite).
  static void ApplyButtonSurface(engine::Image& image, bool primary, bool round);
  /// The object's drop shadow (an Outline is not one), reused or added, set to `color` at `distance`.
  static void AddShadow(engine::GameObject* go, const engine::Color& color, const engine::Vector2& distance);
  /// The object's outline, reused or added, set to `color` at `distance`.
  static void AddOutline(engine::GameObject* go, const engine::Color& color, const engine::Vector2& distance);

  void Awake() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine ApplyDelayed();
  bool subscribed_ = false;
};

}  // namespace Zor::Presentation
