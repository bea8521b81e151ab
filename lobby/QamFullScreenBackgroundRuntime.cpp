/*
 * Holds a picture in place by re-establishing the whole setup at a fixed interval, so that changes
 * made between passes are corrected by the next one. Awake and lobby loads start the loop, which
 * runs the four steps of ApplyPass until the lobby is no longer the active scene. The steps share
 * two textures and two backdrop references: the first step fills the references, the legacy sweep
 * uses the image to spare it, and the last step gives it a texture. Loading another scene destroys
 * the canvas and clears both references.
 */
#include "lobby/QamFullScreenBackgroundRuntime.h"

#include <algorithm>

#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/Singleton.h"
#include "engine/render/Camera.h"
#include "engine/text/Text.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Lobby {
namespace {

bool InLobby() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby"); }

// Resets position and scale as well as the anchors, so a rectangle that was moved or scaled fills
// its parent again. Null is ignored.
void StretchFull(engine::RectTransform* rect) {
  if (!rect) return;
  Hud::HudCanvasBuilder::Stretch(rect, {0.0f, 0.0f}, {1.0f, 1.0f});
  rect->SetAnchoredPosition({0.0f, 0.0f});
  rect->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
}

}  // namespace

void QamFullScreenBackgroundRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamFullScreenBackgroundRuntime>();
}

engine::Ref<QamFullScreenBackgroundRuntime> QamFullScreenBackgroundRuntime::Instance() {
  return engine::Singleton<QamFullScreenBackgroundRuntime>::Get();
}

void QamFullScreenBackgroundRuntime::Awake() {
  if (!engine::Singleton<QamFullScreenBackgroundRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &QamFullScreenBackgroundRuntime::HandleSceneLoaded);
  subscribed_ = true;
  // The textures come before the loop starts, because its first pass reads them both to recognise
  // old backgrounds and to fill the backdrop.
  CacheTextures();
  StartCoroutine(ApplyDelayed());
}

void QamFullScreenBackgroundRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamFullScreenBackgroundRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamFullScreenBackgroundRuntime>::Release(this);
}

void QamFullScreenBackgroundRuntime::CacheTextures() {
  lobbyTexture = engine::Resources::Load<engine::Texture>(LobbyTexturePath);
  loadoutTexture = engine::Resources::Load<engine::Texture>(LoadoutTexturePath);
}

void QamFullScreenBackgroundRuntime::HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  CacheTextures();
  if (engine::EqualsIgnoreCase(scene.name(), "Lobby")) {
    StartCoroutine(ApplyDelayed());
    return;
  }
  // The canvas may already have gone with the old scene; then only the references are cleared.
  if (auto* canvas = backdropCanvas.get()) engine::Destroy(canvas->gameObject());
  backdropCanvas = nullptr;
  backdropImage = nullptr;
}

engine::Routine QamFullScreenBackgroundRuntime::ApplyDelayed() {
  if (!InLobby()) co_return;
  // The scene is checked again after each wait, so the loop ends by itself at the first wake-up
  // outside the lobby.
  while (InLobby()) {
    ApplyPass();
    co_await engine::WaitForSecondsRealtime(PassSeconds);
  }
}

void QamFullScreenBackgroundRuntime::ApplyPass() {
  // The backdrop has to exist before the legacy sweep, which compares graphics with it, and before
  // ApplyCover, which does nothing without an image.
  EnsureDedicatedBackdrop();
  ForceLobbyCamerasFullScreen();
  DisableLegacyBackgrounds();
  ApplyCover();
}

void QamFullScreenBackgroundRuntime::EnsureDedicatedBackdrop() {
  if (backdropCanvas && backdropImage) return;
  // If only the image was lost, the old canvas is still there under this name and must go before a
  // new one is built.
  if (auto* stale = engine::GameObject::Find(BackdropCanvasName)) engine::Destroy(stale);
  engine::GameObject* go = engine::GameObject::Create(std::string(BackdropCanvasName));
  if (!go->GetComponent<engine::RectTransform>()) go->AddComponent<engine::RectTransform>();
  auto canvas = go->AddComponent<engine::Canvas>();
  canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(BackdropSortingOrder);
  auto scaler = go->AddComponent<engine::CanvasScaler>();
  // Constant pixel size with a factor of 1 makes one canvas unit equal one screen pixel, whatever
  // the resolution.
  scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ConstantPixelSize);
  scaler->SetScaleFactor(1.0f);
  StretchFull(go->GetComponent<engine::RectTransform>());
  engine::RawImage* image = Hud::HudCanvasBuilder::CreateRawImage(
      go->transform(), BackdropImageName, nullptr, engine::Rect(0.0f, 0.0f, 1.0f, 1.0f),
      engine::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
  auto* rect = image->rectTransform();
  StretchFull(rect);
  rect->SetPivot({0.5f, 0.5f});
  backdropCanvas = canvas.get();
  backdropImage = image;
}

void QamFullScreenBackgroundRuntime::ForceLobbyCamerasFullScreen() {
  // Both sides are raised to at least 1, so a zero-sized screen cannot cause a division by zero. A
  // 2400 by 1080 screen gives about 2.22.
  const float aspect = static_cast<float>(std::max(1, engine::Screen::width())) /
                       static_cast<float>(std::max(1, engine::Screen::height()));
  for (engine::Camera* camera : engine::FindObjectsOfType<engine::Camera>(true)) {
    // A camera with a target texture does not draw to the screen, so it keeps its own viewport and
    // aspect.
    if (camera->targetTexture()) continue;
    camera->SetRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetAspect(aspect);
  }
}

bool QamFullScreenBackgroundRuntime::IsLegacyBackgroundName(std::string_view name) {
  // The words are ASCII: an ASCII lower-case copy finds them (a pass looks at every graphic, so no Unicode folding).
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view word : {"lobbybackground", "lobbybackdrop", "letterbox", "pillarbox"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // This word must be the entire name, so "blackbarsleft" does not match, whereas the words above
  // match anywhere in it.
  return lower == "blackbars";
}

void QamFullScreenBackgroundRuntime::DisableLegacyBackgrounds() {
  engine::Graphic* own = backdropImage.get();
  for (engine::Graphic* graphic : engine::FindObjectsOfType<engine::Graphic>(true)) {
    // The backdrop itself shows one of the two textures compared below, so without this exemption
    // the sweep would switch it off.
    if (graphic == own || !graphic->enabled()) continue;
    bool legacy = IsLegacyBackgroundName(graphic->gameObject()->name());
    if (!legacy) {
      if (auto* raw = dynamic_cast<engine::RawImage*>(graphic)) {
        // A missing texture matches a raw image without one: such images go as well.
        legacy = raw->texture() == lobbyTexture || raw->texture() == loadoutTexture;
      }
    }
    if (legacy) graphic->SetEnabled(false);
  }
}

std::shared_ptr<engine::Texture> QamFullScreenBackgroundRuntime::DesiredTexture() const {
  engine::GameObject* modal = engine::GameObject::Find("LobbySectionModal");
  if (modal && modal->activeInHierarchy()) {
    for (engine::Text* text : modal->GetComponentsInChildren<engine::Text>(true)) {
      if (text->gameObject()->name() != "SectionTitle") continue;
      if (engine::ContainsIgnoreCase(text->text(), "LOADOUT") && loadoutTexture) return loadoutTexture;
      // Only the first label named "SectionTitle" decides. If it does not select the loadout
      // texture, the search stops and the fallback below applies.
      break;
    }
  }
  return lobbyTexture ? lobbyTexture : loadoutTexture;
}

engine::Rect QamFullScreenBackgroundRuntime::CoverUv(int screenWidth, int screenHeight, int textureWidth,
                                                     int textureHeight) {
  const float s = static_cast<float>(std::max(1, screenWidth)) / static_cast<float>(std::max(1, screenHeight));
  const float t = static_cast<float>(std::max(1, textureWidth)) / static_cast<float>(std::max(1, textureHeight));
  if (s >= t) {
    const float h = std::clamp(t / s, 0.0f, 1.0f);
    return engine::Rect(0.0f, (1.0f - h) / 2.0f, 1.0f, h);
  }
  const float w = std::clamp(s / t, 0.0f, 1.0f);
  return engine::Rect((1.0f - w) / 2.0f, 0.0f, w, 1.0f);
}

void QamFullScreenBackgroundRuntime::ApplyCover() {
  engine::RawImage* image = backdropImage.get();
  std::shared_ptr<engine::Texture> texture = DesiredTexture();
  if (!image || !texture) return;
  image->SetTexture(texture);
  StretchFull(image->rectTransform());
  // Recomputed from the current screen size in each pass, so a resolution change is followed at
  // the next one.
  image->SetUvRect(CoverUv(engine::Screen::width(), engine::Screen::height(), texture->width(), texture->height()));
}

}  // namespace Zor::Lobby
