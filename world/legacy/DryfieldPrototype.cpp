/*
 * Forwards to the shared runtime, with this component's object as owner.
 */
#include "world/legacy/DryfieldPrototype.h"

#include "world/legacy/CindrelMissingPoiRuntime.h"

namespace Zor::World {

void DryfieldPrototype::BuildIfNeeded() { CindrelMissingPoiRuntime::BuildDryfield(gameObject()); }

}  // namespace Zor::World
