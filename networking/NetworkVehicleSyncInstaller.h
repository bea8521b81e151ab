#pragma once
// Zor::Networking::NetworkVehicleSyncInstaller: gives the vehicles of an online match their replication. Install is a
// start-up hook for a first "Match" scene; the vehicle placement and the POI vehicle spawner call EnsureFor for every
// vehicle they build, so vehicles made after the first load (or in a match entered from the lobby) replicate too.
namespace Zor::Vehicles {
class SimpleVehicleController;
}

namespace Zor::Networking {

class NetworkVehicleSync;

class NetworkVehicleSyncInstaller {
 public:
  /// In a valid scene named "Match" (ignoring case), online: EnsureFor every vehicle of the scene.
  static void Install();
  /// Online (signed in and in a match): the vehicle's NetworkVehicleSync, added when missing; offline: its own, if any.
  static NetworkVehicleSync* EnsureFor(Vehicles::SimpleVehicleController* vehicle);

  NetworkVehicleSyncInstaller() = delete;
};

}  // namespace Zor::Networking
