#pragma once
// The Match island's navigation mesh, standing in for one baked in an editor: built once per application from what
// the Match scene itself carries (its static colliders, as they are when the scene wakes; what is added at run time
// is not in it), over the play area plus a margin, and kept; a scene object loads it in Awake, before the match scene
// assembler spawns anyone.
#include <memory>

#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshData.h"

namespace Zor::Content {

/// Half the side of the square the mesh covers, m: the play area's 200 m plus 40.
inline constexpr float kIslandNavMeshHalfExtent = 240.0f;

/// Agent radius 0.5 m, height 2 m, climb 0.4 m, slope 45 degrees, voxels of 0.25 m, bounded to the square.
engine::NavMeshBuildSettings IslandNavMeshSettings();
/// The mesh, built from the active scene's static colliders on the first call and the same data afterwards; null
/// (logged) when the build fails, and then tried again on the next call.
std::shared_ptr<const engine::NavMeshData> IslandNavMesh();
/// Adds to the scene being built the object that loads the mesh when it wakes.
void AddIslandNavMesh();

}  // namespace Zor::Content
