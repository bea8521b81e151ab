#pragma once
// Zor::World::MatchLightingRuntime: the match's light: three-colour ambient, linear fog, the sun and the main
// camera's sky, far plane, HDR and anti-aliasing by the stored quality preset. Install is a start-up hook run once per
// launch after the first scene, acting only in a scene named "Match" (ignoring case); the match start-up installer
// repeats the ambient, fog and camera settings (without the sun) on every match load through the same operations.
namespace engine {
class Camera;
}

namespace Zor::World {

class MatchLightingRuntime {
 public:
  /// Start-up hook: in the match scene, ambient, fog, sun and main camera.
  static void Install();
  /// Ambient sky (0.62, 0.67, 0.74), equator (0.52, 0.45, 0.36), ground (0.29, 0.24, 0.19) at 1.28; linear fog
  /// (0.6, 0.65, 0.68) from 135 m to 360 m.
  static void ApplyAmbientAndFog();
  /// The camera clears to the sky, sees 520 m, allows HDR above preset 1 and MSAA above preset 0.
  static void ApplyCamera(engine::Camera& camera, int preset);
  /// The stored quality preset ("zor_quality", 1 when absent).
  static int StoredQuality();

  MatchLightingRuntime() = delete;
};

}  // namespace Zor::World
