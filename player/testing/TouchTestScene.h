#pragma once
// Test scenes for touch play: a main camera, flat ground, the local player exactly as the match scene assembler
// builds it (every gameplay component and the starter weapons), static obstacles and damage probes.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/MatchSceneAssembler.h"
#include "player/IDamageable.h"

namespace Zor::Testing {

/// A camera tagged "MainCamera".
inline engine::Camera* MakeMainCamera(const engine::Vector3& position = {0.0f, 1.0f, -10.0f}) {
  auto* go = engine::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->transform()->SetPosition(position);
  return go->AddComponent<engine::Camera>().get();
}

/// A static box collider of `size` centred at `centre`.
inline engine::BoxCollider* MakeBox(const char* name, const engine::Vector3& centre, const engine::Vector3& size) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(centre);
  auto box = go->AddComponent<engine::BoxCollider>();
  box->SetSize(size);
  return box.get();
}

/// Ground whose top face is at y = 0.
inline engine::BoxCollider* MakeGround(float size = 400.0f) {
  return MakeBox("Ground", {0.0f, -0.5f, 0.0f}, {size, 1.0f, size});
}

/// The local player built by the assembler's steps, standing at `position` and facing +z; needs a main camera.
inline BattleRoyale::MatchParticipant* MakeLocalPlayer(const engine::Vector3& position = {0.0f, 0.0f, 0.0f}) {
  auto* go = engine::GameObject::Create("LocalPlayer");
  go->transform()->SetPosition(position);
  auto controller = go->AddComponent<engine::CharacterController>();
  controller->SetRadius(0.45f);
  controller->SetHeight(2.0f);
  controller->SetCenter({0.0f, 1.0f, 0.0f});
  auto participant = go->AddComponent<BattleRoyale::MatchParticipant>();
  participant->ConfigureAsLocalPlayer("Player");
  BattleRoyale::MatchSceneAssembler::EnsureGameplayComponents(go);
  BattleRoyale::MatchSceneAssembler::EnsureStarterCombatLoadout(go);
  return participant.get();
}

/// A plane flying `height` m up along z from -40 to 40 in `seconds`, with `player` boarded in its cabin.
inline BattleRoyale::DropPlaneController* BoardPlane(BattleRoyale::MatchParticipant* player, float height = 120.0f,
                                                    float seconds = 30.0f) {
  auto* planeObject = engine::GameObject::Create("Plane");
  engine::Transform* cabin = engine::GameObject::Create("CabinAnchor", planeObject->transform())->transform();
  auto* plane = planeObject->AddComponent<BattleRoyale::DropPlaneController>().get();
  auto* start = engine::GameObject::Create("Start");
  auto* end = engine::GameObject::Create("End");
  start->transform()->SetPosition({0.0f, height, -40.0f});
  end->transform()->SetPosition({0.0f, height, 40.0f});
  plane->ConfigureRouteDuration(start->transform(), end->transform(), seconds, true);
  if (player) player->GetComponent<BattleRoyale::DropPlanePassenger>()->Configure(plane, cabin);
  return plane;
}

/// A target that records every damage it takes.
class DamageProbe : public engine::Behaviour, public Combat::IDamageable {
  ZOR_COMPONENT(DamageProbe)
 public:
  struct Hit {
    float amount;
    engine::Vector3 point;
    engine::Vector3 direction;
    engine::GameObject* source;
  };
  std::vector<Hit> hits;
  void ApplyDamage(float amount, const engine::Vector3& point, const engine::Vector3& normal,
                   engine::GameObject* source) override {
    hits.push_back({amount, point, normal, source});
  }
  float Total() const {
    float t = 0.0f;
    for (const Hit& h : hits) t += h.amount;
    return t;
  }
  ZOR_FIELDS()
};

/// A 1 m box at `centre` carrying a DamageProbe.
inline DamageProbe* MakeTarget(const char* name, const engine::Vector3& centre) {
  engine::BoxCollider* box = MakeBox(name, centre, {1.0f, 1.0f, 1.0f});
  return box->gameObject()->AddComponent<DamageProbe>().get();
}

}  // namespace Zor::Testing
