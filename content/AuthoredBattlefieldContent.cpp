/*
 * Assembles a small playable battlefield from primitives and components, with the player's
 * gameplay runtime as its hub. The plane, cabin, parachute, rifle and inventory are created first
 * and then handed to that runtime through its Configure calls. The canvas follows, and its labels
 * and touch controls are wired to the same runtime, so input flows from the controls to the player
 * and status text flows back. Target dummies, an ammunition pickup and two cars are then placed
 * around the landing point.
 */
#include "content/AuthoredBattlefieldContent.h"

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitive.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "match/DropPlaneController.h"
#include "match/ParachuteController.h"
#include "player/HitscanWeapon.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/StockWeaponConfigs.h"
#include "player/authored/QamCombatTargetRuntime.h"
#include "player/authored/QamLootVisualRuntime.h"
#include "player/authored/QamMatchHudRuntime.h"
#include "player/authored/QamMobileControlButton.h"
#include "player/authored/QamMobileLookArea.h"
#include "player/authored/QamVirtualJoystick.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"
#include "world/StarterVehicleDistribution.h"

namespace Zor::Content {

namespace {

using engine::Vector2;
using engine::Vector3;

// The ground reaches 200 m from the origin on each side, well past the plane route, which starts
// at x = -40.
constexpr float kGroundSize = 400.0f;
// The player, dummies, pickup and cars are placed as offsets from this point. The ground and the
// plane route use coordinates of their own, so moving the point means moving the route's end as
// well.
const Vector3 kLandingPoint(0.0f, 0.0f, 0.0f);

void AddGround() {
  auto* ground = engine::Primitive::Create(engine::PrimitiveType::Cube);
  ground->SetName("BattlefieldGround");
  // The cube is 1 m high, so a centre at y = -0.5 puts its top face at y = 0, the height the other
  // positions are measured from.
  ground->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));
  ground->transform()->SetLocalScale(Vector3(kGroundSize, 1.0f, kGroundSize));
}

// An empty object whose transform marks a place; the plane route takes two of them as its ends.
engine::Transform* AddMarker(const char* name, const Vector3& position) {
  auto* marker = engine::GameObject::Create(name);
  marker->transform()->SetPosition(position);
  return marker->transform();
}

engine::Text* AddLabel(engine::Transform* canvas, const char* name, const Vector2& anchor, int fontSize) {
  // The text starts empty, because the component that receives the label writes it.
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
  // The object's origin is at the feet, so the box centre is half its height: 0.9 +/- 0.9 covers 0
  // to 1.8 m. The label at 2.2 m then floats 0.4 m above the box.
  box->SetCenter(Vector3(0.0f, 0.9f, 0.0f));
  auto* labelObject = engine::GameObject::Create("HealthLabel", dummy->transform());
  labelObject->transform()->SetLocalPosition(Vector3(0.0f, 2.2f, 0.0f));
  auto label = labelObject->AddComponent<engine::TextMesh>();
  // Configured last, since it takes the vitals, the box and the label made above.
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
  // The id is a constant, so it stays unique only while this helper is called once per scene.
  pickup->AddComponent<Inventory::LootPickup>()->Configure(item, "authored-ammo-1", true);
  auto* model = engine::Primitive::Create(engine::PrimitiveType::Cube);
  model->SetName("AmmoModel");
  // Passing false keeps the cube's local pose, so it lands on the pickup; keeping the world pose
  // would leave it at the world origin.
  model->transform()->SetParent(pickup->transform(), false);
  model->transform()->SetLocalScale(Vector3(0.4f, 0.25f, 0.3f));
  // Create gives the cube a collider of its own. It is removed at once, which leaves the pickup's
  // larger box as the one that is touched.
  if (auto* solid = model->GetComponent<engine::Collider>()) engine::DestroyImmediate(solid);
  // The visual sits on the model and not on the pickup, so spinning and bobbing do not move the
  // box that detects the player.
  model->AddComponent<BattleRoyale::QamLootVisualRuntime>();
}

// takesTouches is true for the panels that handle input and false for a panel that is only drawn,
// such as the health bar, which would otherwise catch touches meant for what lies beneath.
engine::Image* AddPanel(engine::Transform* canvas, const char* name, const Vector2& anchor, const Vector2& size,
                        const engine::Color& color, bool takesTouches) {
  engine::Image* image = Hud::HudCanvasBuilder::CreateImage(canvas, name, color, takesTouches);
  Hud::HudCanvasBuilder::Place(image->rectTransform(), anchor, anchor, size);
  return image;
}

// The match HUD, the look area, the joystick and the seven action buttons.
void AddTouchControls(engine::Transform* canvas, BattleRoyale::QamVorudodoGameplayRuntime* runtime) {
  using BattleRoyale::QamMobileControlAction;
  const engine::Color shade(0.0f, 0.0f, 0.0f, 0.35f);
  // The look area is fully transparent but still takes touches. It is added before the joystick
  // and the buttons, so that as later siblings they lie over it where they overlap.
  auto* look =
      AddPanel(canvas, "LookArea", Vector2(0.75f, 0.5f), Vector2(960.0f, 1080.0f), engine::Color(0, 0, 0, 0), true);
  look->gameObject()->AddComponent<BattleRoyale::QamMobileLookArea>()->Configure(runtime);
  auto* stick = AddPanel(canvas, "Joystick", Vector2(0.14f, 0.22f), Vector2(260.0f, 260.0f), shade, true);
  stick->gameObject()->AddComponent<BattleRoyale::QamVirtualJoystick>()->Configure(runtime);
  struct ButtonSpec {
    const char* name;
    QamMobileControlAction action;
    Vector2 anchor;
  };
  const ButtonSpec buttons[] = {
      {"SprintButton", QamMobileControlAction::Sprint, {0.70f, 0.14f}},
      {"AimButton", QamMobileControlAction::Aim, {0.80f, 0.40f}},
      {"FireButton", QamMobileControlAction::Fire, {0.90f, 0.28f}},
      {"CrouchButton", QamMobileControlAction::Crouch, {0.80f, 0.14f}},
      {"JumpButton", QamMobileControlAction::Jump, {0.90f, 0.14f}},
      {"ReloadButton", QamMobileControlAction::Reload, {0.70f, 0.28f}},
      {"VehicleButton", QamMobileControlAction::Vehicle, {0.60f, 0.14f}},
  };
  // The buttons differ only in name, action and anchor. A new row in the table is enough to add
  // one, but the scene test counts seven.
  for (const ButtonSpec& b : buttons) {
    auto* image = AddPanel(canvas, b.name, b.anchor, Vector2(120.0f, 120.0f), shade, true);
    image->gameObject()->AddComponent<BattleRoyale::QamMobileControlButton>()->Configure(runtime, b.action);
  }
  auto* hudObject = engine::GameObject::Create("QamMatchHud", canvas);
  engine::Text* alive = AddLabel(canvas, "AliveText", Vector2(0.9f, 0.95f), 26);
  engine::Text* zone = AddLabel(canvas, "ZoneText", Vector2(0.5f, 0.93f), 24);
  engine::Text* health = AddLabel(canvas, "HealthText", Vector2(0.5f, 0.06f), 24);
  engine::Image* bar = AddPanel(canvas, "HealthFill", Vector2(0.5f, 0.03f), Vector2(420.0f, 14.0f),
                                engine::Color(0.3f, 0.9f, 0.4f, 1.0f), false);
  // Runs after the labels and the bar exist. With the first three arguments null, the scene test
  // still reads "1  ALIVE", "ZONE" and "HP  100" from these labels.
  hudObject->AddComponent<BattleRoyale::QamMatchHudRuntime>()->Configure(nullptr, nullptr, nullptr, alive, zone, health,
                                                                         bar);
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
  // The cabin sits at the plane's centre and inherits its 4 x 2 x 10 scale, so a local offset of 1
  // along z would be 10 m in the world.
  cabin->transform()->SetParent(planeObject->transform(), false);
  auto plane = planeObject->AddComponent<BattleRoyale::DropPlaneController>();
  // The plane must not set off by itself: with -skipDrop the scene test expects no route start in
  // the log.
  plane->startOnEnable = false;
  // The route is 40 m long and ends straight above the landing point.
  plane->ConfigureRoute(AddMarker("DropRouteStart", Vector3(-40.0f, 120.0f, 0.0f)),
                        AddMarker("DropRouteEnd", Vector3(0.0f, 120.0f, 0.0f)), 8.0f, false);

  // The player: controller, vitals, inventory, parachute and rifle.
  auto* player = engine::GameObject::Create("VorudodoPlayer");
  // The player stands 8 m short of the landing point, facing distance to the dummies being 20 m
  // and 22 m along z, and 0.1 m up so as not to start inside the ground.
  player->transform()->SetPosition(kLandingPoint + Vector3(0.0f, 0.1f, -8.0f));
  auto runtime = player->AddComponent<BattleRoyale::QamVorudodoGameplayRuntime>();
  player->AddComponent<Player::PlayerVitals>();
  auto inventory = player->AddComponent<Inventory::PlayerInventory>();
  auto chute = player->AddComponent<BattleRoyale::ParachuteController>();
  auto* rifleObject = engine::GameObject::Create("Rifle");
  // As a child of the player the rifle moves and turns with it; the offset below is 1.3 m above
  // the feet.
  rifleObject->transform()->SetParent(player->transform(), false);
  rifleObject->transform()->SetLocalPosition(Vector3(0.3f, 1.3f, 0.4f));
  auto rifle = rifleObject->AddComponent<Combat::HitscanWeapon>();
  // These calls need the components and the cabin created above, so they come after the last of
  // them.
  runtime->ConfigureDropPhase(plane.get(), cabin->transform(), chute.get(), true);
  runtime->ConfigureCombat(rifle.get(), inventory.get(), Combat::StockWeaponConfigs::BuildPrimary(0), nullptr, nullptr,
                           nullptr);

  // The controller's own labels.
  auto* canvas = Hud::HudCanvasBuilder::CreateCanvas("AuthoredBattlefieldCanvas", 10, true);
  // Touch controls get no input without an event system, so one is ensured before they are added.
  Hud::HudCanvasBuilder::EnsureEventSystem();
  runtime->ConfigureCombatHud(AddLabel(canvas->transform(), "AmmoText", Vector2(0.85f, 0.08f), 26),
                              AddLabel(canvas->transform(), "CombatStatusText", Vector2(0.5f, 0.3f), 30));
  runtime->ConfigureHitMarker(AddLabel(canvas->transform(), "HitMarkerText", Vector2(0.5f, 0.5f), 32));
  AddTouchControls(canvas->transform(), runtime.get());

  // The dummies stand 6 m apart and at different depths, so neither hides the other from the start
  // position.
  AddTargetDummy("TargetDummy_A", kLandingPoint + Vector3(-3.0f, 0.0f, 12.0f));
  AddTargetDummy("TargetDummy_B", kLandingPoint + Vector3(3.0f, 0.0f, 14.0f));
  // At 0.5 m up, the 0.25 m high model spans 0.375 to 0.625 m before it bobs, clear of the ground.
  AddAmmoPickup(kLandingPoint + Vector3(0.0f, 0.5f, 4.0f));

  // Two cars near the landing point.
  World::StarterVehicleDistribution::CreateVehicle(0, kLandingPoint + Vector3(6.0f, 0.0f, 4.0f), 0.0f);
  // The second car stands across the landing point from the first, 12 m away along x and 2 m along
  // z.
  World::StarterVehicleDistribution::CreateVehicle(1, kLandingPoint + Vector3(-6.0f, 0.0f, 6.0f), 90.0f);
}

}  // namespace Zor::Content
