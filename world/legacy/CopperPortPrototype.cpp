/*
 * Hands the host object to the shared runtime, which does the building.
 */
#include "world/legacy/CopperPortPrototype.h"

#include "world/legacy/CindrelMissingPoiRuntime.h"

namespace Zor::World {

void CopperPortPrototype::BuildIfNeeded() { CindrelMissingPoiRuntime::BuildCopperPort(gameObject()); }

}  // namespace Zor::World
