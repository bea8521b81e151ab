#include "content/IslandNavMesh.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"

namespace Zor::Content {

namespace {

/// Authored stand-in: puts the island's mesh in place as the scene wakes.
class IslandNavMeshLoader : public engine::Behaviour {
  ZOR_COMPONENT(IslandNavMeshLoader)
 public:
  void Awake() override {
    if (const auto mesh = IslandNavMesh()) engine::NavMesh::Load(mesh);
  }
  ZOR_FIELDS()
};

}  // namespace

engine::NavMeshBuildSettings IslandNavMeshSettings() {
  engine::NavMeshBuildSettings settings;
  settings.agentRadius = 0.5f;
  settings.agentHeight = 2.0f;
  settings.agentClimb = 0.4f;
  settings.agentSlope = 45.0f;
  settings.voxelSize = 0.25f;
  settings.useBuildBounds = true;
  // Tall enough for any height the island has.
  settings.buildBounds = engine::Bounds(engine::Vector3::zero(),
                                        {2.0f * kIslandNavMeshHalfExtent, 2000.0f, 2.0f * kIslandNavMeshHalfExtent});
  return settings;
}

std::shared_ptr<const engine::NavMeshData> IslandNavMesh() {
  // Built once for the life of the program: the data does not belong to any one engine application.
  static std::shared_ptr<const engine::NavMeshData> cached;
  if (!cached) {
    cached = engine::NavMesh::BuildData(IslandNavMeshSettings());
    if (!cached) engine::Log::Error("ZOR Match: the island's navigation mesh could not be built; bots walk without it.");
  }
  return cached;
}

void AddIslandNavMesh() { engine::GameObject::Create("IslandNavMesh")->AddComponent<IslandNavMeshLoader>(); }

}  // namespace Zor::Content
