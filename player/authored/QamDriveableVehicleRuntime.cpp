/*
 * Fills in the probe distances and the standing capsule for one vehicle and leaves the search
 * itself to the shared safe-exit resolver.
 */
#include "player/authored/QamDriveableVehicleRuntime.h"

#include "player/VehicleSafeExit.h"

namespace Zor::BattleRoyale {

bool QamDriveableVehicleRuntime::TryGetSafeExit(engine::Vector3& position, engine::Quaternion& rotation) const {
  Vehicles::VehicleSafeExitSettings settings;
  settings.firstSide = Vehicles::VehicleSafeExitSettings::Side::Right;
  settings.sideDistance = 2.4f;
  settings.endDistance = 2.6f;
  settings.probeHeight = 2.5f;
  settings.probeLength = 6.0f;
  settings.groundLift = 0.05f;
  // The capsule comes from this component's fields and can differ per vehicle, unlike the fixed
  // distances.
  settings.capsuleRadius = safeExitRadius;
  settings.capsuleHeight = safeExitHeight;
  settings.fallbackHeight = 1.2f;
  return Vehicles::VehicleSafeExit::Resolve(*transform(), exitPoint.get(), nullptr, settings, position, rotation);
}

}  // namespace Zor::BattleRoyale
