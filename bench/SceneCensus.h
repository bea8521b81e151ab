#pragma once
// SceneCensus: the size of what a build placed, for the benchmarks' counters: objects, renderers, colliders, unique
// materials, the vertices of the enabled mesh renderers (drawn) and of the unique meshes; and the heap in use
// (mallinfo2, MB).
#include <malloc.h>

#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace bench {

inline double HeapMegabytes() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

struct Census {
  int objects = 0;
  int renderers = 0;
  int colliders = 0;
  int materials = 0;
  long long drawnVertices = 0;
  long long uniqueMeshVertices = 0;
};

/// The census of every object under `roots` (inactive ones included).
inline Census Count(const std::vector<engine::GameObject*>& roots) {
  Census census;
  std::set<const engine::Material*> materials;
  std::set<const engine::Mesh*> meshes;
  for (engine::GameObject* root : roots) {
    if (!root) continue;
    census.objects += static_cast<int>(root->GetComponentsInChildren<engine::Transform>(true).size());
    census.colliders += static_cast<int>(root->GetComponentsInChildren<engine::Collider>(true).size());
    for (engine::Renderer* renderer : root->GetComponentsInChildren<engine::Renderer>(true)) {
      ++census.renderers;
      for (const auto& m : renderer->sharedMaterials()) materials.insert(m.get());
      auto* filter = renderer->GetComponent<engine::MeshFilter>();
      const engine::Mesh* mesh = filter ? filter->sharedMesh().get() : nullptr;
      if (!mesh) continue;
      meshes.insert(mesh);
      if (dynamic_cast<engine::MeshRenderer*>(renderer) && renderer->enabled()) {
        census.drawnVertices += mesh->vertexCount();
      }
    }
  }
  materials.erase(nullptr);
  census.materials = static_cast<int>(materials.size());
  for (const engine::Mesh* mesh : meshes) census.uniqueMeshVertices += mesh->vertexCount();
  return census;
}

/// The census as benchmark counters.
template <class State>
void Report(State& state, const Census& census, double heapMegabytes) {
  state.counters["heap_MB"] = heapMegabytes;
  state.counters["objects"] = census.objects;
  state.counters["renderers"] = census.renderers;
  state.counters["colliders"] = census.colliders;
  state.counters["materials"] = census.materials;
  state.counters["drawn_vertices"] = static_cast<double>(census.drawnVertices);
  state.counters["unique_mesh_vertices"] = static_cast<double>(census.uniqueMeshVertices);
}

}  // namespace bench
