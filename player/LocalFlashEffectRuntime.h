#pragma once
// LocalFlashEffectRuntime: blinds the local view when a flash goes off near and in front of the main camera with a
// clear line of sight: a full-screen white overlay whose strength follows distance and facing, held briefly, then
// faded out. One is found or created per scene; purely visual.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace engine {
class Canvas;
class Image;
}  // namespace engine

namespace Zor::Combat {

class LocalFlashEffectRuntime : public engine::Behaviour {
  ZOR_COMPONENT(LocalFlashEffectRuntime)
 public:
  static constexpr std::string_view ObjectName = "LocalFlashEffect";
  static constexpr std::string_view CanvasName = "FlashCanvas";
  static constexpr std::string_view OverlayName = "FlashOverlay";
  static constexpr int kSortingOrder = 2000;
  /// A hit farther than this from the flash point blocks the flash.
  static constexpr float kBlockTolerance = 0.35f;

  /// Flashes the local view for a detonation at `worldPosition` with `radius` (12 m for a flash grenade).
  static void ApplyFromWorld(const engine::Vector3& worldPosition, float radius);
  /// The flash strength 0..1 seen from a camera at `cameraPosition` looking along `cameraForward` (no occlusion).
  static float ComputeIntensity(const engine::Vector3& cameraPosition, const engine::Vector3& cameraForward,
                                const engine::Vector3& worldPosition, float radius);
  /// Overlay alpha at the start of a flash of intensity i (0.25 to 1).
  static float StartAlpha(float intensity);
  /// Seconds the start alpha is held (0.12 to 0.7).
  static float HoldSeconds(float intensity);
  /// Seconds of the fade (0.55 to 2.4).
  static float FadeSeconds(float intensity);

  /// Builds "FlashCanvas" (inactive) with "FlashOverlay" under this object.
  void Build();
  /// Shows a flash of intensity 0..1, replacing a flash in progress.
  void Play(float intensity);

  engine::Canvas* GetCanvas() const { return canvas.get(); }
  engine::Image* GetOverlay() const { return overlay.get(); }
  /// True while a fade runs.
  bool IsFading() const { return fadeRoutine.running(); }

  ZOR_FIELDS()

 private:
  engine::Routine Fade(float intensity);
  void SetAlpha(float alpha);

  engine::Ref<engine::Image> overlay;
  engine::Ref<engine::Canvas> canvas;
  engine::RoutineHandle fadeRoutine;
};

}  // namespace Zor::Combat
