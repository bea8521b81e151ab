#pragma once
// Helpers for loot tests: stand-in models registered by path, ground boxes, armed players and the online switch.
#include <memory>
#include <string>
#include <string_view>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/StockWeaponConfigs.h"

namespace Zor::Testing {

inline constexpr std::string_view kWorldCratePath =
    "Models/QAM/External3D/Environment/wooden_military_crate/wooden_military_crate_1k";

/// A connected fake relay transport on an object "Relay", the scene's only transport (one the scene carries is
/// removed, so the loot finds the fake).
inline Networking::testing::FakeNetworkTransport* ConnectedRelay() {
  for (auto* existing : engine::FindObjectsOfType<Networking::INetworkTransport>())
    engine::DestroyImmediate(dynamic_cast<engine::Component*>(existing));
  Networking::testing::FakeNetworkTransport* relay =
      engine::GameObject::Create("Relay")->AddComponent<Networking::testing::FakeNetworkTransport>();
  relay->connected = true;
  return relay;
}

/// Registers a model at `path`: a root with one cube renderer child of `size` and, when asked, a box collider.
inline void RegisterBoxModel(std::string_view path, engine::Vector3 size, bool withCollider,
                             std::string name = "Model") {
  engine::Resources::RegisterTemplate(std::string(path), [size, withCollider, name] {
    engine::GameObject* root = engine::GameObject::Create(name);
    engine::GameObject* body = engine::GameObject::Create("Body", root->transform());
    body->transform()->SetLocalScale(size);
    engine::RenderPrimitives::AddRenderer(body, engine::PrimitiveType::Cube);
    if (withCollider) root->AddComponent<engine::BoxCollider>()->SetSize(size);
    return root;
  });
}

/// The world-loot crate stand-in (2.1 m long, so fitting halves it).
inline void RegisterWorldCrate() { RegisterBoxModel(kWorldCratePath, {2.1f, 1.0f, 1.2f}, true, "Crate"); }

/// A solid box whose top face lies at `topY`.
inline engine::GameObject* MakeGround(const std::string& name, float topY, engine::Vector3 center = {},
                                      engine::Vector3 size = {400.0f, 2.0f, 400.0f}) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition({center.x, topY - size.y * 0.5f, center.z});
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
  return go;
}

/// Signs in as `userId` and puts the match room on `matchId`.
inline void GoOnline(std::string_view userId = "user-1", std::string_view matchId = "match-1") {
  Backend::SupabaseSession::Save("access-token", "refresh-token", userId);
  auto room = Backend::MatchRoomState::Instance();
  Backend::MatchRoomState* state = room.get();
  if (!state) state = engine::GameObject::Create("MatchRoomState")->AddComponent<Backend::MatchRoomState>();
  state->SetMatch(matchId, "solo", "eu", 32, 2);
}

/// A player root with vitals, an inventory (and its equipment) and, when asked, a primary and a secondary weapon
/// (primary in hand).
struct TestPlayer {
  engine::GameObject* root = nullptr;
  Player::PlayerVitals* vitals = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  Combat::HitscanWeapon* primary = nullptr;
  Combat::HitscanWeapon* secondary = nullptr;

  /// With `body`, a character controller lets the player walk into triggers.
  static TestPlayer Make(const std::string& name, bool armed, engine::Vector3 position = {}, bool body = false) {
    TestPlayer p;
    p.root = engine::GameObject::Create(name);
    p.root->transform()->SetPosition(position);
    if (body) p.root->AddComponent<engine::CharacterController>();
    p.vitals = p.root->AddComponent<Player::PlayerVitals>();
    p.inventory = p.root->AddComponent<Inventory::PlayerInventory>();
    if (armed) {
      p.primary = p.MakeWeapon("Primary", Combat::StockWeaponConfigs::BuildPrimary(0));
      p.secondary = p.MakeWeapon("Secondary", Combat::StockWeaponConfigs::BuildSecondary());
      p.inventory->ConfigureStarterLoadout(p.primary, p.secondary, 90, 128, 2);
    }
    return p;
  }

  Combat::HitscanWeapon* MakeWeapon(const char* name, std::shared_ptr<Combat::WeaponConfig> config) {
    engine::GameObject* go = engine::GameObject::Create(name, root->transform());
    engine::GameObject::Create("Body", go->transform())->AddComponent<engine::MeshRenderer>();
    Combat::HitscanWeapon* weapon = go->AddComponent<Combat::HitscanWeapon>();
    weapon->Configure(std::move(config), nullptr, nullptr, inventory);
    return weapon;
  }
};

}  // namespace Zor::Testing
