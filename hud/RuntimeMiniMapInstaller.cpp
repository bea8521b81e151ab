/*
 * Draws a live top-down view of the ground around the local player into a small texture and shows
 * it in a framed box. Awake builds the camera, texture and canvas once, at a quality read from the
 * stored preferences. After that LateUpdate moves the camera every frame but renders only when the
 * interval has passed, which keeps the cost low. OnDestroy gives the texture back.
 */
#include "hud/RuntimeMiniMapInstaller.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Graphics.h"
#include "engine/ui/RawImage.h"
#include "hud/HudCanvasBuilder.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

using B = HudCanvasBuilder;

}  // namespace

RuntimeMiniMapInstaller::Preset RuntimeMiniMapInstaller::PresetFor(int storedQuality) {
  if (storedQuality <= 0) return {128, 0.5f};
  if (storedQuality == 1) return {192, 0.25f};
  return {256, 0.15f};
}

void RuntimeMiniMapInstaller::Install() { B::InstallOnce<RuntimeMiniMapInstaller>(kObjectName); }

void RuntimeMiniMapInstaller::Awake() {
  // Returning here leaves mapCamera empty, and LateUpdate and OnDestroy both check for that.
  if (engine::Graphics::isBatchMode()) return;
  Build();
}

void RuntimeMiniMapInstaller::Build() {
  const Preset preset = PresetFor(engine::PlayerPrefs::GetInt(kQualityKey, 1));
  renderInterval = preset.renderInterval;

  mapTexture = std::make_shared<engine::RenderTexture>(preset.textureSize, preset.textureSize, 16,
                                                       engine::RenderTextureFormat::RGB565, std::string(kTextureName));
  mapTexture->SetFilterMode(engine::FilterMode::Bilinear);
  mapTexture->SetUseMipMap(false);
  mapTexture->Create();

  engine::GameObject* cameraObject = engine::GameObject::Create("MinimapCamera", transform());
  auto camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(58.0f);
  camera->SetNearClipPlane(2.0f);
  // From 95 m up, the planes at 2 and 320 m cover everything from 93 m above the player to 225 m
  // below.
  camera->SetFarClipPlane(320.0f);
  camera->SetCullingMask(~0);
  camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor({0.025f, 0.045f, 0.055f, 1.0f});
  camera->SetTargetTexture(mapTexture);
  camera->SetDepth(-10.0f);
  camera->SetAllowHDR(false);
  camera->SetAllowMSAA(false);
  // Disabled so that the engine does not draw it every frame; the Render call in LateUpdate still
  // works.
  camera->SetEnabled(false);
  mapCamera = camera.get();

  engine::GameObject* canvas = B::CreateCanvas(kCanvasName, kSortingOrder, false, true, transform());
  engine::Image* frame = B::CreateImage(canvas->transform(), "MinimapFrame", {0.015f, 0.03f, 0.045f, 0.82f}, false);
  B::Stretch(frame->rectTransform(), {0.415f, 0.72f}, {0.585f, 0.895f});
  engine::RawImage* map =
      B::CreateRawImage(frame->transform(), "Map", mapTexture, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, false);
  B::Stretch(map->rectTransform(), {0.035f, 0.035f}, {0.965f, 0.965f});
  engine::Image* marker = B::CreateImage(frame->transform(), "PlayerMarker", {1.0f, 0.36f, 0.015f, 1.0f}, false);
  B::Place(marker->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {15.0f, 15.0f});
}

void RuntimeMiniMapInstaller::LateUpdate() {
  // The player may appear later than the map, so the search repeats each frame until it succeeds.
  if (!target) {
    if (BattleRoyale::MatchParticipant* local = B::FindLocalParticipant()) target = local->transform();
  }
  engine::Transform* followed = target.get();
  engine::Camera* camera = mapCamera.get();
  if (!followed || !camera) return;
  // Straight down, the player's heading up on the map.
  camera->transform()->SetPositionAndRotation(followed->position() + engine::Vector3(0.0f, kCameraHeight, 0.0f),
                                              engine::Quaternion::Euler(90.0f, followed->eulerAngles().y, 0.0f));
  const float now = engine::Time::unscaledTime();
  if (now < nextRender) return;
  // Counted from now and not from the missed due time: at 0.25 s, a render due at 10.25 but made
  // at 10.40 puts the next at 10.65, with no burst to catch up.
  nextRender = now + renderInterval;
  camera->Render();
}

void RuntimeMiniMapInstaller::OnDestroy() {
  // The camera lets go of the texture first, so it never points at a released target.
  if (engine::Camera* camera = mapCamera.get()) camera->SetTargetTexture(nullptr);
  if (mapTexture) {
    mapTexture->Release();
    engine::Destroy(mapTexture.get());
    mapTexture.reset();
  }
}

}  // namespace Zor::Hud
