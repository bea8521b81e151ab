/*
 * Forwards to the shared runtime, which builds the shore under this component's object.
 */
#include "world/legacy/LanternCoastPrototype.h"

#include "world/legacy/CindrelMissingPoiRuntime.h"

namespace Zor::World {

void LanternCoastPrototype::BuildIfNeeded() { CindrelMissingPoiRuntime::BuildLanternCoast(gameObject()); }

}  // namespace Zor::World
