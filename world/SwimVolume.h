#pragma once
// Zor::World::SwimVolume: a body of water described by the world bounds of its renderer. The character motor asks
// once per frame whether its feet are in any enabled volume and where the highest surface is.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class Renderer;
}

namespace Zor::World {

class SwimVolume : public engine::Behaviour {
  ZOR_COMPONENT(SwimVolume)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// True when an enabled volume contains the foot; `surfaceY` is then the highest surface among those that do
  /// (minus infinity when none does). Drops destroyed volumes from the list on the way.
  static bool TryGetSurface(const engine::Vector3& foot, float& surfaceY);
  /// True when the foot lies within the renderer's x and z range (edges included) and between `maxDepth` below and
  /// `surfaceTolerance` above the surface. Always false without a renderer.
  bool Contains(const engine::Vector3& foot) const;
  /// The top of the renderer's world bounds; the volume's own height without a renderer.
  float SurfaceY() const;
  /// The renderer whose world bounds describe the water (found at creation), or null.
  engine::Renderer* cachedRenderer() const { return cachedRenderer_; }

  /// Entries in the list of enabled volumes (a destroyed one counts until the next query drops it).
  static int ActiveCount();

  /// Start-up hook: in the match scene, adds a volume to every water-like renderer on an active object that has
  /// none yet. Does nothing in any other scene.
  static void InstallAuthoredWater();

  // Authored tuning.
  float maxDepth = 4.5f;          ///< metres below the surface a foot still counts as in the water (at least 1)
  float surfaceTolerance = 0.2f;  ///< metres above the surface a foot still counts as in the water (at least 0.05)

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(maxDepth, surfaceTolerance)

 private:
  /// A water-like name ("water", "ocean" or "sea" and neither "tower" nor "tank"), at most 3 m tall and at least
  /// 8 m long along x or z.
  static bool LooksLikeWater(const engine::Renderer& renderer);

  engine::Ref<engine::Renderer> cachedRenderer_;
};

}  // namespace Zor::World
