/*
 * Converts the device's safe area from pixels into anchors for a rectangle looked up by name.
 * Install adds the component, and Update first binds the target, then compares the screen with the
 * values applied last. Apply does the conversion and keeps no state.
 */
#include "lobby/LobbySafeAreaRuntime.h"

#include "engine/core/Screen.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/MobileSafeArea.h"

namespace Zor::Lobby {

void LobbySafeAreaRuntime::Install() {
  if (!engine::Application::Current()) return;
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) return;
  if (engine::FindObjectOfType<LobbySafeAreaRuntime>()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<LobbySafeAreaRuntime>();
}

void LobbySafeAreaRuntime::Awake() { retryUntil = engine::Time::unscaledTime() + RetrySeconds; }

void LobbySafeAreaRuntime::Apply(engine::RectTransform* rect, const engine::Rect& safe, int screenWidth,
                                 int screenHeight) {
  if (!rect || screenWidth < 1 || screenHeight < 1) return;
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  // A 2000 x 1000 screen with a safe area at (100, 0), 1800 wide and 1000 high, gives the anchors
  // (0.05, 0) and (0.95, 1).
  Hud::HudCanvasBuilder::Stretch(rect, {safe.x / w, safe.y / h}, {(safe.x + safe.width) / w, (safe.y + safe.height) / h});
}

void LobbySafeAreaRuntime::Update() {
  if (!safeRoot) {
    engine::GameObject* found = engine::GameObject::Find("SafeRoot");
    engine::RectTransform* rect = found ? found->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) {
      if (engine::Time::unscaledTime() > retryUntil) SetEnabled(false);
      return;
    }
    // Already fitted by its own canvas (the code-built lobby).
    if (found->GetComponentInParent<Hud::MobileSafeArea>(true)) {
      SetEnabled(false);
      return;
    }
    safeRoot = rect;
  }
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  // Returning before the last values are stored keeps a screen without a size from counting as
  // applied.
  if (width < 1 || height < 1) return;
  const engine::Rect safe = engine::Screen::safeArea();
  if (safe == lastSafeArea && width == lastScreenWidth && height == lastScreenHeight) return;
  Apply(safeRoot.get(), safe, width, height);
  lastSafeArea = safe;
  lastScreenWidth = width;
  lastScreenHeight = height;
}

}  // namespace Zor::Lobby
