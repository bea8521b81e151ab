/*
 * Builds the lobby's title stage and its sunset sky in code and registers both under their
 * resource paths. BuildStage makes a single object tree, and BuildSky makes a tinted material. The
 * two are registered separately and nothing here joins them: the stage's camera clears to the
 * skybox, but the stage does not install the sky material itself.
 */
#include "content/SplashContent.h"

#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Content {
namespace {

using Hud::HudCanvasBuilder;

// The camera and the canvas both hang under the one root that is returned, so the whole stage is
// handled as a single object.
engine::GameObject* BuildStage() {
  engine::GameObject* root = engine::GameObject::Create("QamSplashStage");

  engine::GameObject* cameraObject = engine::GameObject::Create("SplashCamera", root->transform());
  cameraObject->SetTag("MainCamera");
  cameraObject->transform()->SetLocalPosition({0.0f, 1.6f, -6.0f});
  auto camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetClearFlags(engine::CameraClearFlags::Skybox);
  camera->SetBackgroundColor(engine::Color(0.16f, 0.09f, 0.07f, 1.0f));
  camera->SetFieldOfView(50.0f);
  camera->SetDepth(10.0f);

  engine::GameObject* canvas =
      HudCanvasBuilder::CreateCanvas("SplashCanvas", kSplashCanvasSortingOrder, true, true, root->transform());
  // At an alpha of 0.55 the shade dims the view behind it and still lets 45 % through.
  auto* shade = HudCanvasBuilder::CreateImage(canvas->transform(), "SplashShade",
                                              engine::Color(0.07f, 0.05f, 0.05f, 0.55f), false);
  HudCanvasBuilder::Stretch(shade->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
  auto* title = HudCanvasBuilder::CreateText(canvas->transform(), "SplashTitle", "QAM", 150,
                                             engine::TextAnchor::MiddleCenter, engine::Color(0.98f, 0.8f, 0.5f, 1.0f));
  // Offsets are taken from the screen's centre. The title is 200 high and centred at 170, so its
  // box runs from 70 to 270 above the middle.
  HudCanvasBuilder::Place(title->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {1200.0f, 200.0f}, {0.0f, 170.0f});
  auto* tagline = HudCanvasBuilder::CreateText(canvas->transform(), "SplashTagline", "BATTLE ROYALE", 48,
                                               engine::TextAnchor::MiddleCenter,
                                               engine::Color(0.94f, 0.89f, 0.78f, 1.0f));
  HudCanvasBuilder::Place(tagline->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {1200.0f, 80.0f}, {0.0f, 40.0f});
  // The object's name and the label are separate strings: code finds the button by
  // kSplashButtonName, so the caption can change without breaking that lookup.
  auto* button = HudCanvasBuilder::CreateButton(canvas->transform(), std::string(kSplashButtonName), "CONTINUE",
                                                engine::Color(0.88f, 0.4f, 0.1f, 1.0f), 40,
                                                engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  // Anchored at the bottom centre, so the button keeps its 160 units from the lower edge whatever
  // the canvas height, and its top is at 270.
  HudCanvasBuilder::Place(button->GetComponent<engine::RectTransform>(), {0.5f, 0.0f}, {0.5f, 0.0f},
                          {420.0f, 110.0f}, {0.0f, 160.0f});
  return root;
}

std::shared_ptr<engine::Material> BuildSky() {
  auto shader = engine::Shader::Find(engine::Shader::kSkyboxProcedural);
  // Without the procedural sky shader there is no material, and the registered asset yields null.
  if (!shader) return nullptr;
  auto material = std::make_shared<engine::Material>(shader, "IndustrialSunsetSky");
  material->SetColor("_SkyTint", engine::Color(0.95f, 0.5f, 0.22f, 1.0f));
  material->SetColor("_GroundColor", engine::Color(0.12f, 0.08f, 0.07f, 1.0f));
  material->SetFloat("_AtmosphereThickness", 1.6f);
  material->SetFloat("_Exposure", 1.1f);
  return material;
}

}  // namespace

void RegisterSplashContent() {
  // The paths are string views, so each is copied into a string for the registry. The builders
  // capture nothing and depend on no state from this call.
  engine::Resources::RegisterTemplate(std::string(kSplashStagePath), [] { return BuildStage(); });
  engine::Resources::RegisterAsset(std::string(kSplashSkyPath), [] { return BuildSky(); });
}

}  // namespace Zor::Content
