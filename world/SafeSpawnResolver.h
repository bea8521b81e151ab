#pragma once
// Zor::World::SafeSpawnResolver: turns a desired position into a point where a standing player fits: on walkable
// ground, not on water, with nothing in the way of a standing capsule, inside the playable disc around the world
// origin. Placed by authored scene content; callers look up the first one in the scene and use the point only when
// TryResolve returns true. It keeps no state beyond its settings and answers from the current physics scene.
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"

namespace Zor::World {

class SafeSpawnResolver : public engine::Behaviour {
  ZOR_COMPONENT(SafeSpawnResolver)

 public:
  /// A safe point near `desired`: its own column, then a golden-angle spiral around it, then rings around the world
  /// origin. True with `resolved` set; false with `resolved` set to the zero vector. Never throws, logs nothing.
  bool TryResolve(const engine::Vector3& desired, engine::Vector3& resolved) const;

  engine::LayerMask groundMask = engine::LayerMask::Everything();    ///< layers that count as ground
  engine::LayerMask blockingMask = engine::LayerMask::Everything();  ///< layers that block the standing capsule
  float probeHeight = 80.0f;           ///< m the probe starts above the candidate and reaches below it
  float playerRadius = 0.55f;          ///< m, radius of the standing capsule
  float playerHeight = 1.85f;          ///< m, height of the standing capsule
  int attempts = 36;                   ///< spiral candidates tried after the desired point itself
  float searchRadius = 24.0f;          ///< m, radius of the outermost spiral candidate
  float maxPlayableRadius = 78.0f;     ///< m, radius of the playable disc around the origin (at least 20 in use)
  float minimumGroundNormalY = 0.62f;  ///< lowest upward component of a walkable ground normal

  ZOR_FIELDS(groundMask, blockingMask, probeHeight, playerRadius, playerHeight, attempts, searchRadius,
             maxPlayableRadius, minimumGroundNormalY)

 private:
  /// Tests one candidate column: the highest walkable, dry hit where a standing capsule fits. On failure `grounded`
  /// is the clamped point.
  bool TryPoint(const engine::Vector3& point, engine::Vector3& grounded) const;
  /// Pulls a point horizontally onto the playable disc's rim when it lies outside; the height is kept.
  engine::Vector3 ClampToPlayableDisc(const engine::Vector3& p) const;
  /// True when the object or any ancestor has a water word in its name, or its own renderer's shared material does.
  static bool IsWaterLike(const engine::GameObject* go);
};

}  // namespace Zor::World
