#pragma once
// OldCrownDoorInstaller: hangs a turning entry door in the ground-floor opening of every house that the first Old
// Crown interiors builder of the scene has built. One frame after it starts it installs the doors once; a house that
// already has its "EntryDoorPivot" is left alone, so installing twice adds nothing.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"

namespace engine {
class Material;
}

namespace Zor::World {

class OldCrownDoorInstaller : public engine::Behaviour {
  ZOR_COMPONENT(OldCrownDoorInstaller)
 public:
  /// Adds "EntryDoorPivot" with the cube "EntryDoor" and a LightweightDoor to each house without one; nothing when
  /// the scene has no interiors builder or it has not built.
  void InstallDoors();

  /// Starts the routine that installs the doors one frame later.
  void Start() override;

  ZOR_FIELDS()

 private:
  engine::Routine InstallNextFrame();

  static std::shared_ptr<engine::Material> MakeMaterial(const engine::Color& color);
};

}  // namespace Zor::World
