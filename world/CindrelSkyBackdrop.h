#pragma once
// CindrelSkyBackdrop: The match's sky backdrop, a large panorama cylinder kept centred on the camera. So far it only
// marks the scene's backdrop; the cylinder comes with the match lighting and sky.
#include "engine/core/Engine.h"

namespace Zor::World {

class CindrelSkyBackdrop : public engine::Behaviour {
  ZOR_COMPONENT(CindrelSkyBackdrop)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::World
