#pragma once
// WorldStreamingAccess: runs a streaming controller's refresh directly, for benchmarks and tests.
#include "world/WorldStreamingController.h"

namespace Zor::World::Testing {

struct WorldStreamingAccess {
  static void Refresh(WorldStreamingController& controller) { controller.Refresh(); }
};

}  // namespace Zor::World::Testing
