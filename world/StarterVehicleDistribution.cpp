/*
 * Finds ground below a table of spots by ray casts and assembles a complete car on each usable
 * one. Start launches the Place coroutine, which polls for the environment, lets physics catch up,
 * then alternates TryResolveGround and CreateVehicle until the target count or the end of the
 * table. The running vehicle count serves as loop limit, name index and logged total.
 */
#include "world/StarterVehicleDistribution.h"

#include <string>

#include "engine/core/Routine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "networking/NetworkVehicleSyncInstaller.h"
#include "player/VehicleSeat.h"
#include "player/authored/QamDriveableVehicleRuntime.h"
#include "presentation/environment/QamProductionVisualController.h"

namespace Zor::World {

using engine::Vector3;

namespace {

constexpr float kProbeTop = 30.0f;
// The ray runs from y = 30 down to 30 - 60 = -30; lower ground is not found.
constexpr float kProbeLength = 60.0f;
constexpr float kMinGroundNormalY = 0.72f;
constexpr float kMaxGroundHeight = 5.0f;
constexpr float kGroundLift = 0.08f;
constexpr double kEnvironmentPollSeconds = 0.1;

}  // namespace

Vehicles::SimpleVehicleController* StarterVehicleDistribution::CreateVehicle(int index, const Vector3& position,
                                                                             float yaw) {
  engine::GameObject* go = engine::GameObject::Create(std::string(VehicleNamePrefix) + std::to_string(index));
  go->transform()->SetPositionAndRotation(position, engine::Quaternion::Euler(0.0f, yaw, 0.0f));

  auto* box = go->AddComponent<engine::BoxCollider>().get();
  box->SetSize({2.15f, 2.05f, 4.8f});
  // Half the height is 1.025, so the box's underside lies 0.005 m above the object's origin and
  // the position passed in is practically the ground contact.
  box->SetCenter({0.0f, 1.03f, 0.0f});
  auto* body = go->AddComponent<engine::Rigidbody>().get();
  body->SetMass(2200.0f);
  body->SetDrag(0.25f);
  body->SetAngularDrag(2.0f);
  body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
  body->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousSpeculative);
  // Added after the body is set up: the controller puts its own damping over the 0.25 and 2 given
  // above.
  auto* controller = go->AddComponent<Vehicles::SimpleVehicleController>().get();

  engine::Transform* seat = engine::GameObject::Create("DriverSeat", go->transform())->transform();
  seat->SetLocalPosition({-0.42f, 1.25f, -0.1f});
  engine::Transform* exit = engine::GameObject::Create("DriverExit", go->transform())->transform();
  exit->SetLocalPosition({-1.85f, 0.1f, 0.0f});

  go->AddComponent<Vehicles::VehicleSeat>()->Configure(controller, seat, exit);
  go->AddComponent<BattleRoyale::QamDriveableVehicleRuntime>()->Configure(controller, seat, exit);
  Presentation::QamProductionVisualController::ApplyVehicleVisual(controller);
  // Online the car replicates from the start, whenever it is made.
  Networking::NetworkVehicleSyncInstaller::EnsureFor(controller);
  return controller;
}

bool StarterVehicleDistribution::TryResolveGround(const engine::Vector2& xz, Vector3& position) {
  const auto hits = engine::Physics::RaycastAll(Vector3(xz.x, kProbeTop, xz.y), Vector3::down(), kProbeLength,
                                                engine::LayerMask::Everything(),
                                                engine::QueryTriggerInteraction::Ignore);
  bool found = false;
  float best = 0.0f;
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider || hit.normal.y < kMinGroundNormalY || hit.point.y > kMaxGroundHeight) continue;
    // The found flag lets the first usable hit count even below y = 0, where the starting value of
    // best would otherwise win.
    if (!found || hit.point.y > best) {
      best = hit.point.y;
      found = true;
    }
  }
  if (found) position = Vector3(xz.x, best + kGroundLift, xz.y);
  return found;
}

void StarterVehicleDistribution::Start() { StartCoroutine(Place()); }

engine::Routine StarterVehicleDistribution::Place() {
  const double deadline = engine::Time::realtimeSinceStartup() + EnvironmentWaitSeconds;
  // Reaching the deadline is no failure: placement then goes on with whatever ground exists.
  while (!engine::GameObject::Find(EnvironmentRootName) && engine::Time::realtimeSinceStartup() < deadline) {
    co_await engine::WaitForSecondsRealtime(kEnvironmentPollSeconds);
  }
  co_await engine::WaitForFixedUpdate();
  engine::Physics::SyncTransforms();

  int count = static_cast<int>(engine::FindObjectsOfType<Vehicles::SimpleVehicleController>().size());
  if (count >= TargetVehicleCount) co_return;
  for (std::size_t i = 0; i < Spots.size() && count < TargetVehicleCount; ++i) {
    Vector3 ground;
    // A spot without ground uses up no index: with spot 1 bare, cars 0 to 3 stand at spots 0, 2, 3
    // and 4.
    if (!TryResolveGround(engine::Vector2(Spots[i].x, Spots[i].z), ground)) continue;
    CreateVehicle(count, ground, Yaws[i]);
    ++count;
  }
  engine::Log::Info("QAM_STAGE7_VEHICLE_DISTRIBUTION count=" + std::to_string(count));
}

}  // namespace Zor::World
