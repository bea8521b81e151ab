#pragma once
// Helpers for vehicle tests: a car built like the placed vehicles (box body, seat and exit children, VehicleSeat),
// a driver with motor, capsule, a renderer and the vehicle input, and walls.
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderPrimitives.h"
#include "player/SimpleVehicleController.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"
#include "player/VehicleSeat.h"

namespace Zor::Testing {

/// A car at `position` turned by `yaw` degrees: box collider 2.15 x 2.05 x 4.8 centred 1.03 m up, a 2200 kg body, a
/// controller, the children "DriverSeat" (-0.42, 1.25, -0.1) and "DriverExit" (-1.85, 0.1, 0) and a configured seat.
inline Vehicles::SimpleVehicleController* MakeTestCar(const std::string& name, engine::Vector3 position,
                                                      float yaw = 0.0f, bool withExit = true) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPositionAndRotation(position, engine::Quaternion::Euler(0, yaw, 0));
  auto* box = go->AddComponent<engine::BoxCollider>().get();
  box->SetSize({2.15f, 2.05f, 4.8f});
  box->SetCenter({0.0f, 1.03f, 0.0f});
  go->AddComponent<engine::Rigidbody>()->SetMass(2200.0f);
  auto* car = go->AddComponent<Vehicles::SimpleVehicleController>().get();
  auto* seat = engine::GameObject::Create("DriverSeat", go->transform())->transform();
  seat->SetLocalPosition({-0.42f, 1.25f, -0.1f});
  engine::Transform* exit = nullptr;
  if (withExit) {
    exit = engine::GameObject::Create("DriverExit", go->transform())->transform();
    exit->SetLocalPosition({-1.85f, 0.1f, 0.0f});
  }
  go->AddComponent<Vehicles::VehicleSeat>()->Configure(car, seat, exit);
  return car;
}

/// A player standing at `feet`: capsule (height 1.8, radius 0.35, centre 0.9 m up), motor, one renderer child and
/// the vehicle input.
inline Vehicles::StarterVehicleInput* MakeTestDriver(engine::Vector3 feet, const std::string& name = "Player") {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(feet);
  auto* cc = go->AddComponent<engine::CharacterController>().get();
  cc->SetHeight(1.8f);
  cc->SetRadius(0.35f);
  cc->SetCenter({0.0f, 0.9f, 0.0f});
  go->AddComponent<Player::ThirdPersonMotor>();
  engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Body", go->transform()),
                                        engine::PrimitiveType::Capsule);
  return go->AddComponent<Vehicles::StarterVehicleInput>().get();
}

/// A solid box of `size` centred at `center`.
inline engine::GameObject* MakeBlock(const std::string& name, engine::Vector3 center, engine::Vector3 size) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(center);
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
  return go;
}

}  // namespace Zor::Testing
