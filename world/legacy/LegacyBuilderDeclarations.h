#pragma once
// What the legacy builders' headers share: the engine core, colours and materials, and the test access to their
// build steps (which nothing in the game calls).
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"

namespace engine {
class Material;
}

namespace Zor::World::Testing {
struct LegacyBuildAccess;
}
