#include "engine/physics/LayerMask.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
  int bits = 0;
  for (std::string_view name : layerNames) {
    const int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning(fmt::format("LayerMask.GetMask: no layer is named '{}'.", name));
      continue;
    }
    bits |= static_cast<int>(1u << layer);
  }
  return LayerMask(bits);
}

int LayerMask::NameToLayer(std::string_view layerName) { return PhysicsWorld::Get().NameToLayer(layerName); }

std::string LayerMask::LayerToName(int layer) { return PhysicsWorld::Get().LayerName(layer); }

void LayerMask::SetLayerName(int layer, std::string name) { PhysicsWorld::Get().SetLayerName(layer, std::move(name)); }

}  // namespace engine
