#pragma once
// engine::NavMesh: builds, loads and queries the current application's navigation mesh. Without a mesh,
// SamplePosition and CalculatePath find nothing, and agents stay put (with a warning). A scene switch clears the mesh
// before the next scene builds, so a scene that wants one builds or loads it itself.
#include <memory>
#include <span>

#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {

class Collider;

class NavMesh {
 public:
  /// Every area.
  static constexpr int AllAreas = -1;

  /// Builds the mesh from the static colliders of the active scene: enabled colliders on active objects that are
  /// neither triggers nor character controllers and have no rigid body. Replaces the previous mesh; on failure the
  /// previous mesh is kept and the reason is logged.
  static bool Build(const NavMeshBuildSettings& settings = {});
  /// Builds from the given colliders (destroyed ones, triggers and character controllers are left out).
  static bool Build(const NavMeshBuildSettings& settings, std::span<Collider* const> colliders);
  /// A mesh built from the static colliders of the active scene (chosen as Build chooses them), as data that Load
  /// puts in place; the current mesh is left alone. Null, with the reason logged, on failure.
  static std::shared_ptr<NavMeshData> BuildData(const NavMeshBuildSettings& settings = {});
  /// The same from the given colliders.
  static std::shared_ptr<NavMeshData> BuildData(const NavMeshBuildSettings& settings,
                                                std::span<Collider* const> colliders);
  /// Replaces the mesh with a copy of `data` without rebuilding; false (logged, the old mesh kept) for no data or
  /// data that cannot be loaded.
  static bool Load(const std::shared_ptr<const NavMeshData>& data);
  /// Whether a mesh is in place.
  static bool HasMesh();
  /// Removes the mesh.
  static void Clear();
  /// The nearest point of the mesh within `maxDistance` of `sourcePosition` on a polygon of `areaMask`.
  static bool SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  /// A path between two points near the mesh; true for a complete or partial path.
  static bool CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                            NavMeshPath& path);
};

}  // namespace engine
