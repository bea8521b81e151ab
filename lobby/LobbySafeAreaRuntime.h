#pragma once
// LobbySafeAreaRuntime: fits the lobby's "SafeRoot" to the device's safe area when nothing else does. It looks for
// "SafeRoot" every frame for 10 s of unscaled time (then gives up), switches itself off when "SafeRoot" or one of
// its ancestors carries MobileSafeArea (the code-built lobby), and otherwise re-anchors it whenever the safe area or
// the screen size changes. A plain scene object: it ends with the first lobby. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Lobby {

class LobbySafeAreaRuntime : public engine::Behaviour {
  ZOR_COMPONENT(LobbySafeAreaRuntime)
 public:
  static constexpr std::string_view ObjectName = "LobbySafeAreaRuntime";
  static constexpr float RetrySeconds = 10.0f;

  /// The start-up hook: in a "Lobby" (ignoring case) without one, a scene object "LobbySafeAreaRuntime" with it.
  static void Install();

  /// Anchors `rect` to the safe area as fractions of the screen, offsets 0.
  static void Apply(engine::RectTransform* rect, const engine::Rect& safeArea, int screenWidth, int screenHeight);

  engine::Ref<engine::RectTransform> safeRoot;
  engine::Rect lastSafeArea;
  int lastScreenWidth = 0;
  int lastScreenHeight = 0;
  float retryUntil = 0.0f;

  void Awake() override;
  void Update() override;

  ZOR_FIELDS(safeRoot, lastScreenWidth, lastScreenHeight, retryUntil)
};

}  // namespace Zor::Lobby
