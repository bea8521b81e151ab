#pragma once
// Zor::World::StarterVehicleDistribution: places up to four drivable vehicles at fixed spots near the island's centre,
// the same on every client whose scene holds the same vehicles and ground. Its start routine waits (real time) for the
// authored environment root, at most 8 s, then for the next physics step; counting the vehicles already present, it
// fills up to four from the spots with ground in table order and logs the total. It never removes or replaces a
// vehicle. The match start-up installer creates it on every match load.
#include <array>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "player/SimpleVehicleController.h"

namespace Zor::World {

class StarterVehicleDistribution : public engine::Behaviour {
  ZOR_COMPONENT(StarterVehicleDistribution)
 public:
  static constexpr std::string_view EnvironmentRootName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr std::string_view VehicleNamePrefix = "VorudodoVehicle_";
  /// Vehicles placed up to this count.
  static constexpr int TargetVehicleCount = 4;
  /// Seconds of real time the placement waits for the environment root.
  static constexpr double EnvironmentWaitSeconds = 8.0;

  /// The spots; only x and z are used (the height comes from the ground).
  static constexpr std::array<engine::Vector3, 8> Spots = {
      {{-2, 0, 34}, {-2, 0, 18}, {-2, 0, -4}, {-2, 0, -24}, {16, 0, 20}, {-18, 0, 22}, {20, 0, -16}, {-20, 0, -18}}};
  /// Heading of the vehicle at each spot, degrees.
  static constexpr std::array<float, 8> Yaws = {0, 180, 0, 180, 90, -90, 90, -90};

  /// Builds vehicle "VorudodoVehicle_<index>" at `position`, turned by `yaw` degrees about the vertical axis: box
  /// collider, body, controller, seat and exit points, seat, authored-map marker and the production visual.
  static Vehicles::SimpleVehicleController* CreateVehicle(int index, const engine::Vector3& position, float yaw);
  /// The highest hit straight below (x, 30, z) over 60 m (triggers ignored) facing up (normal y >= 0.72) at a height of
  /// at most 5; true with `position` = (x, hit + 0.08, z).
  static bool TryResolveGround(const engine::Vector2& xz, engine::Vector3& position);

  void Start() override;

  ZOR_FIELDS()

 private:
  engine::Routine Place();
};

}  // namespace Zor::World
