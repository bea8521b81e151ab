#include "content/AuthoredBattlefieldContent.h"

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitive.h"
#include "engine/render/TextAnchor.h"
#include "engine/ui/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "match/DropPlaneController.h"
#include "match/ParachuteController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/TextMesh.h"
#include "player/HitscanWeapon.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/StockWeaponConfigs.h"
#include "player/authored/QamCombatTargetRuntime.h"
#include "player/authored/QamLootVisualRuntime.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"
#include "world/StarterVehicleDistribution.h"

namespace Zor::Content {

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float kGroundSize = 400.0f;
const Vector3 kLandingPoint(0.0f, 0.0f, 0.0f);

void AddGround() {
  auto* ground = engine::Primitive::Create(engine::PrimitiveType::Cube);
  ground->SetName("BattlefieldGround");
  ground->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));
  ground->transform()->SetLocalScale(Vector3(kGroundSize, 1.0f, kGroundSize));
}

engine::Transform* AddMarker(const char* name, const Vector3& position) {
  auto* marker = engine::GameObject::Create(name);
  marker->transform()->SetPosition(position);
  return marker->transform();
}

engine::Text* AddLabel(engine::Transform* canvas, const char* name, const Vector2& anchor, int fontSize) {
  engine::Text* text = Hud::HudCanvasBuilder::CreateText(canvas, name, "", fontSize, engine::TextAnchor::MiddleCenter,
                                                         engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  Hud::HudCanvasBuilder::Place(text->rectTransform(), anchor, anchor, Vector2(520.0f, 48.0f));
  return text;
}

// A training dummy: vitals, a 0.8 x 1.8 x 0.5 m box and a world-space label above it.
void AddTargetDummy(const char* name, const Vector3& feet) {
  auto* dummy = engine::GameObject::Create(name);
  dummy->transform()->SetPosition(feet);
  auto vitals = dummy->AddComponent<Player::PlayerVitals>();
  auto box = dummy->AddComponent<engine::BoxCollider>();
  box->SetSize(Vector3(0.8f, 1.8f, 0.5f));
  box->SetCenter(Vector3(0.0f, 0.9f, 0.0f));
  auto* labelObject = engine::GameObject::Create("HealthLabel", dummy->transform());
  labelObject->transform()->SetLocalPosition(Vector3(0.0f, 2.2f, 0.0f));
  auto label = labelObject->AddComponent<engine::TextMesh>();
  dummy->AddComponent<BattleRoyale::QamCombatTargetRuntime>()->Configure(vitals.get(), box.get(), label.get());
}

// An ammunition pickup taken on touch; its model spins and bobs.
void AddAmmoPickup(const Vector3& position) {
  auto item = std::make_shared<Inventory::InventoryItem>();
  item->itemId = "ammo_556";
  item->displayName = "Rifle Ammo";
  item->type = Inventory::InventoryItemType::Ammo;
  item->ammoAmount = 30;
  auto* pickup = engine::GameObject::Create("AmmoPickup");
  pickup->transform()->SetPosition(position);
  auto trigger = pickup->AddComponent<engine::BoxCollider>();
  trigger->SetSize(Vector3(1.2f, 1.2f, 1.2f));
  pickup->AddComponent<Inventory::LootPickup>()->Configure(item, "authored-ammo-1", true);
  auto* model = engine::Primitive::Create(engine::PrimitiveType::Cube);
  model->SetName("AmmoModel");
  model->transform()->SetParent(pickup->transform(), false);
  model->transform()->SetLocalScale(Vector3(0.4f, 0.25f, 0.3f));
  if (auto* solid = model->GetComponent<engine::Collider>()) engine::DestroyImmediate(solid);
  model->AddComponent<BattleRoyale::QamLootVisualRuntime>();
}

}  // namespace

void BuildAuthoredBattlefieldScene() {
  AddCameraAndLight();
  AddGround();

  // A short route over the landing point, 120 m up.
  auto* planeObject = engine::Primitive::Create(engine::PrimitiveType::Cube);
  planeObject->SetName("DropPlane");
  planeObject->transform()->SetLocalScale(Vector3(4.0f, 2.0f, 10.0f));
  auto* cabin = engine::GameObject::Create("DropCabin");
  cabin->transform()->SetParent(planeObject->transform(), false);
  auto plane = planeObject->AddComponent<BattleRoyale::DropPlaneController>();
  plane->startOnEnable = false;
  plane->ConfigureRoute(AddMarker("DropRouteStart", Vector3(-40.0f, 120.0f, 0.0f)),
                        AddMarker("DropRouteEnd", Vector3(0.0f, 120.0f, 0.0f)), 8.0f, false);

  // The player: controller, vitals, inventory, parachute and rifle.
  auto* player = engine::GameObject::Create("VorudodoPlayer");
  player->transform()->SetPosition(kLandingPoint + Vector3(0.0f, 0.1f, -8.0f));
  auto runtime = player->AddComponent<BattleRoyale::QamVorudodoGameplayRuntime>();
  player->AddComponent<Player::PlayerVitals>();
  auto inventory = player->AddComponent<Inventory::PlayerInventory>();
  auto chute = player->AddComponent<BattleRoyale::ParachuteController>();
  auto* rifleObject = engine::GameObject::Create("Rifle");
  rifleObject->transform()->SetParent(player->transform(), false);
  rifleObject->transform()->SetLocalPosition(Vector3(0.3f, 1.3f, 0.4f));
  auto rifle = rifleObject->AddComponent<Combat::HitscanWeapon>();
  runtime->ConfigureDropPhase(plane.get(), cabin->transform(), chute.get(), true);
  runtime->ConfigureCombat(rifle.get(), inventory.get(), Combat::StockWeaponConfigs::BuildPrimary(0), nullptr, nullptr,
                           nullptr);

  // The controller's own labels.
  auto* canvas = Hud::HudCanvasBuilder::CreateCanvas("AuthoredBattlefieldCanvas", 10, true);
  Hud::HudCanvasBuilder::EnsureEventSystem();
  runtime->ConfigureCombatHud(AddLabel(canvas->transform(), "AmmoText", Vector2(0.85f, 0.08f), 26),
                              AddLabel(canvas->transform(), "CombatStatusText", Vector2(0.5f, 0.3f), 30));
  runtime->ConfigureHitMarker(AddLabel(canvas->transform(), "HitMarkerText", Vector2(0.5f, 0.5f), 32));

  AddTargetDummy("TargetDummy_A", kLandingPoint + Vector3(-3.0f, 0.0f, 12.0f));
  AddTargetDummy("TargetDummy_B", kLandingPoint + Vector3(3.0f, 0.0f, 14.0f));
  AddAmmoPickup(kLandingPoint + Vector3(0.0f, 0.5f, 4.0f));

  // Two cars near the landing point.
  World::StarterVehicleDistribution::CreateVehicle(0, kLandingPoint + Vector3(6.0f, 0.0f, 4.0f), 0.0f);
  World::StarterVehicleDistribution::CreateVehicle(1, kLandingPoint + Vector3(-6.0f, 0.0f, 6.0f), 90.0f);
}

}  // namespace Zor::Content
