/*
 * Translates between layer names and mask bits by asking the PhysicsWorld of the current
 * application, which holds the names. With no application running, each name lookup logs an error
 * and falls back to -1 or an empty string, and naming a layer does nothing.
 */
#include "engine/physics/LayerMask.h"

#include <fmt/format.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
PhysicsWorld* World() {
  if (!Application::Current()) {
    Log::Error("LayerMask: no engine application is running.");
    return nullptr;
  }
  return &PhysicsWorld::Get();
}
}  // namespace

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
  int bits = 0;
  for (std::string_view name : layerNames) {
    const int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning(fmt::format("LayerMask.GetMask: no layer is named '{}'.", name));
      continue;
    }
    // The shift is unsigned so that layer 31 reaches the top bit without signed overflow; layer 8
    // gives 256.
    bits |= static_cast<int>(1u << layer);
  }
  return LayerMask(bits);
}

int LayerMask::NameToLayer(std::string_view layerName) {
  PhysicsWorld* world = World();
  return world ? world->NameToLayer(layerName) : -1;
}

std::string LayerMask::LayerToName(int layer) {
  PhysicsWorld* world = World();
  return world ? world->LayerName(layer) : std::string();
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (PhysicsWorld* world = World()) world->SetLayerName(layer, std::move(name));
}

}  // namespace engine
