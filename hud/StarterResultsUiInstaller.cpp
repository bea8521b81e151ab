/*
 * Builds the match results screen in code and hands its widgets to a MatchResultsController.
 * EnsureInstalled first checks that the scene belongs to a match, then looks for a controller.
 * Finding one is the only sign that the screen is already built, so the canvas, panel, text lines
 * and button are made only when there is none. Both paths end in RebindRuntime, so a repeated call
 * rebinds the present screen without adding a second one.
 */
#include "hud/StarterResultsUiInstaller.h"

#include <string>

#include "audio/ZorUiClickAudio.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/MatchResultsController.h"
#include "hud/MobileSafeArea.h"
#include "match/MatchManager.h"
#include "presentation/environment/ZorFixedTheme.h"

namespace Zor::Hud {
namespace {

using Presentation::ZorFixedTheme;

/// An authored canvas object given what the results screen needs: an overlay canvas with own sorting at 500, and a
/// scaler (default settings), a raycaster and the safe-area fitter where missing.
engine::GameObject* AdoptCanvas(engine::GameObject* go) {
  // Render mode and sorting are overwritten even on a canvas that already had its own, while a
  // scaler, raycaster or safe-area fitter already present keeps its settings.
  engine::Canvas* canvas = go->GetComponent<engine::Canvas>();
  if (!canvas) canvas = go->AddComponent<engine::Canvas>().get();
  canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(StarterResultsUiInstaller::kSortingOrder);
  if (!go->GetComponent<engine::CanvasScaler>()) {
    go->AddComponent<engine::CanvasScaler>()->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  }
  if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
  if (!go->GetComponent<MobileSafeArea>()) go->AddComponent<MobileSafeArea>();
  return go;
}

// Adds one centred text row to the panel, `y` units from the panel's centre, so the title at 145
// and the experience line at -40 lie on opposite sides of it. Best fit may shrink a long text from
// `size` down to 14 to stay within the 500 by 58 box.
engine::Text* Line(engine::Transform* panel, std::string_view name, std::string_view text, float y, int size,
                   const engine::Color& color) {
  engine::Text* line = HudCanvasBuilder::CreateText(panel, name, text, size, engine::TextAnchor::MiddleCenter, color);
  HudCanvasBuilder::SetBestFit(line, 14, size);
  HudCanvasBuilder::Place(line->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {500.0f, 58.0f}, {0.0f, y});
  return line;
}

}  // namespace

void StarterResultsUiInstaller::EnsureInstalled() {
  // The name is compared first, so the search for a match manager runs only in scenes with another
  // name.
  if (engine::SceneManager::GetActiveScene().name() != "Match" &&
      !engine::FindObjectOfType<BattleRoyale::MatchManager>()) {
    return;
  }
  MatchResultsController* controller = engine::FindObjectOfType<MatchResultsController>();
  if (!controller) {
    engine::GameObject* existing = engine::GameObject::Find(kCanvasName);
    engine::GameObject* canvas =
        existing ? AdoptCanvas(existing) : HudCanvasBuilder::CreateCanvas(kCanvasName, kSortingOrder, true);
    controller = engine::GameObject::Create(std::string(MatchResultsController::kObjectName))
                     ->AddComponent<MatchResultsController>()
                     .get();

    engine::Image* panel =
        HudCanvasBuilder::CreateImage(canvas->transform(), "ResultsPanel", ZorFixedTheme::Panel, false);
    // At 560 wide, the panel leaves 30 units on each side of the 500-wide text rows.
    HudCanvasBuilder::Place(panel->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {560.0f, 430.0f});
    engine::Transform* root = panel->transform();
    engine::Text* title = Line(root, "Title", "MATCH COMPLETE", 145.0f, 42, ZorFixedTheme::Text);
    engine::Text* placement = Line(root, "Placement", "PLACE #--", 72.0f, 34, ZorFixedTheme::Accent);
    engine::Text* kills = Line(root, "Kills", "KILLS 0", 12.0f, 24, ZorFixedTheme::Text);
    engine::Text* xp = Line(root, "Xp", "XP +0", -40.0f, 24, ZorFixedTheme::Bronze);
    engine::Button* button = HudCanvasBuilder::CreateButton(root, "ReturnToLobby", "RETURN TO LOBBY",
                                                            ZorFixedTheme::Accent, 20, ZorFixedTheme::Text);
    button->gameObject()->AddComponent<Audio::ZorUiClickAudio>();
    HudCanvasBuilder::Place(button->GetComponent<engine::RectTransform>(), {0.5f, 0.5f}, {0.5f, 0.5f}, {330.0f, 72.0f},
                            {0.0f, -145.0f});
    // The caption is looked up by its child name; without a child "Label" only the fitting is
    // skipped.
    if (engine::Transform* label = button->transform()->Find("Label")) {
      HudCanvasBuilder::SetBestFit(label->gameObject()->GetComponent<engine::Text>(), 14, 20);
    }
    // Configure comes before RebindRuntime below, so a new controller holds its widgets by the
    // time it is bound to the match.
    if (controller) controller->Configure(panel->gameObject(), title, placement, kills, xp, button);
  }
  if (controller) controller->RebindRuntime();
}

void StarterResultsUiInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

}  // namespace Zor::Hud
