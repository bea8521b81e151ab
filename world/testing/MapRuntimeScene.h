#pragma once
// MapRuntimeScene: map data and a map coordinator for tests. The coordinator acts at its creation, so it is made on an
// inactive object, given its map (and route ends), and then woken.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "world/MapDefinition.h"
#include "world/MapRuntimeCoordinator.h"

namespace Zor::World::Testing {

/// A POI of `radius` at `center`, named after its id.
inline MapPoiDefinition MakePoi(const std::string& id, const engine::Vector3& center, float radius) {
  MapPoiDefinition poi;
  poi.poiId = id;
  poi.displayName = "Name " + id;
  poi.center = center;
  poi.radius = radius;
  return poi;
}

/// A coordinator holding `map`; `setUp` (may be empty) sets its other references before it wakes.
template <class SetUp>
MapRuntimeCoordinator* MakeCoordinator(std::shared_ptr<MapDefinition> map, SetUp&& setUp) {
  engine::GameObject* go = engine::GameObject::Create("MapRuntime");
  go->SetActive(false);
  MapRuntimeCoordinator* coordinator = go->AddComponent<MapRuntimeCoordinator>().get();
  coordinator->map = std::move(map);
  setUp(*coordinator);
  go->SetActive(true);
  return coordinator;
}

inline MapRuntimeCoordinator* MakeCoordinator(std::shared_ptr<MapDefinition> map) {
  return MakeCoordinator(std::move(map), [](MapRuntimeCoordinator&) {});
}

}  // namespace Zor::World::Testing
