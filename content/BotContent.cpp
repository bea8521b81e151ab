#include "content/BotContent.h"

#include <memory>
#include <string>

#include "bots/ProductionBotAgent.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneDamageApplier.h"
#include "player/DeathLootCrate.h"
#include "player/DeathLootDropper.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::Content {

namespace {

/// Side of the square ground centred on the origin, m: it holds the zone's first circle (radius 190), the drop route
/// (within 112 m of the origin), the bots' spawn ring and the spawner's fallback ring (out to 900 m), with room to
/// spare.
constexpr float kGroundSize = 2000.0f;

/// The crate an eliminated bot leaves; the crate dresses itself with the crate model and a loot trigger.
engine::TemplateRef DeathCrateTemplate() {
  static const auto builder = std::make_shared<const engine::TemplateBuilder>([] {
    auto* crate = engine::GameObject::Create("DeathLootCrate");
    crate->AddComponent<Inventory::DeathLootCrate>();
    return crate;
  });
  return engine::TemplateRef("DeathLootCrate", builder);
}

engine::GameObject* BuildProductionBot() {
  auto* bot = engine::GameObject::Create("BotProduction");
  AddBotBody(bot);
  bot->AddComponent<BattleRoyale::SafeZoneDamageApplier>();
  bot->AddComponent<Bots::ProductionBotAgent>();
  // Something to leave behind: the crate of an eliminated bot holds its reserves.
  auto inventory = bot->AddComponent<Inventory::PlayerInventory>();
  inventory->lightAmmo = 30;
  inventory->mediumAmmo = 60;
  bot->AddComponent<Inventory::DeathLootDropper>()->crateTemplate = DeathCrateTemplate();
  return bot;
}

}  // namespace

void AddBotBody(engine::GameObject* bot) {
  // A 2 m capsule standing on the object's origin, so the body's hit regions fit the capsule.
  auto controller = bot->AddComponent<engine::CharacterController>();
  controller->SetHeight(2.0f);
  controller->SetCenter({0.0f, 1.0f, 0.0f});
  bot->AddComponent<Player::PlayerVitals>();
  bot->AddComponent<Player::PlayerEquipment>();
  bot->AddComponent<BattleRoyale::MatchParticipant>();
  bot->AddComponent<Player::PlayerDamageable>();
}

void RegisterBotContent() {
  engine::Resources::RegisterTemplate(std::string(kProductionBotPath), [] { return BuildProductionBot(); });
}

void AddMatchWorld() {
  auto* ground = engine::GameObject::Create("Ground");
  ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});  // the top face is y = 0
  ground->AddComponent<engine::BoxCollider>()->SetSize({kGroundSize, 1.0f, kGroundSize});
  engine::GameObject::Create("SafeSpawnResolver")->AddComponent<World::SafeSpawnResolver>();
}

}  // namespace Zor::Content
