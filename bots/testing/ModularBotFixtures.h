#pragma once
// Scene pieces shared by the modular and navigation-mesh bot tests: a bot with the companions a test asks for, a
// networked player to see and shoot at, a waiting safe zone and a loot pickup.
#include <memory>
#include <string>

#include "bots/BotBrain.h"
#include "bots/BotCombat.h"
#include "bots/BotMotor.h"
#include "bots/BotPerception.h"
#include "bots/testing/BotFixtures.h"
#include "engine/core/Engine.h"
#include "match/SafeZoneController.h"
#include "match/SafeZonePlan.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/HitscanWeapon.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/StockWeaponConfigs.h"

namespace Zor::Bots::testing {

/// Which companions a test bot gets.
struct ModularParts {
  bool motor = true;
  bool perception = true;
  bool combat = true;
  bool combatWeapon = true;  ///< the combat component starts with the stock rifle (no fallback)
  bool inventory = true;     ///< with a primary and a secondary weapon, the primary in hand
  bool vitals = true;
  bool brain = true;
};

/// The pieces of a test bot (null where left out).
struct ModularBot {
  engine::GameObject* object = nullptr;
  BotMotor* motor = nullptr;
  BotPerception* perception = nullptr;
  BotCombat* combat = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  Player::PlayerVitals* vitals = nullptr;
  BotBrain* brain = nullptr;
};

/// A weapon object under `owner` carrying `config`.
inline Combat::HitscanWeapon* MakeHeldWeapon(engine::GameObject* owner, std::shared_ptr<Combat::WeaponConfig> config,
                                             const char* name) {
  auto* go = engine::GameObject::Create(name, owner->transform());
  auto weapon = go->AddComponent<Combat::HitscanWeapon>();
  weapon->config = std::move(config);
  return weapon.get();
}

/// A bot at `position` facing +z, built as one authored object (every companion in place before any wakes). Its
/// perception sees every layer, and is switched off so the test scans when it wants to.
inline ModularBot MakeModularBot(const engine::Vector3& position, const ModularParts& parts = {},
                                 const char* name = "ModularBot") {
  ModularBot bot;
  {
    engine::BuildScope build;
    bot.object = engine::GameObject::Create(name);
    bot.object->transform()->SetPosition(position);
    AddCharacterController(bot.object);
    if (parts.vitals) bot.vitals = bot.object->AddComponent<Player::PlayerVitals>().get();
    if (parts.inventory) {
      bot.inventory = bot.object->AddComponent<Inventory::PlayerInventory>().get();
      bot.inventory->primaryWeapon = MakeHeldWeapon(bot.object, Combat::StockWeaponConfigs::BuildPrimary(0), "Rifle");
      bot.inventory->secondaryWeapon = MakeHeldWeapon(bot.object, Combat::StockWeaponConfigs::BuildSecondary(), "Smg");
    }
    if (parts.motor) bot.motor = bot.object->AddComponent<BotMotor>().get();
    if (parts.perception) {
      bot.perception = bot.object->AddComponent<BotPerception>().get();
      bot.perception->targetMask = engine::LayerMask::Everything();
      bot.perception->SetEnabled(false);
    }
    if (parts.combat) {
      bot.combat = bot.object->AddComponent<BotCombat>().get();
      if (parts.combatWeapon) bot.combat->weapon = Combat::StockWeaponConfigs::BuildPrimary(0);
    }
    if (parts.brain) bot.brain = bot.object->AddComponent<BotBrain>().get();
  }
  return bot;
}

/// A networked player standing at `position`: a local one (blank id) or a remote one with `playerId`.
inline engine::GameObject* MakeNetworkPlayer(const engine::Vector3& position, bool local,
                                             const std::string& playerId = "", const char* name = "Enemy") {
  auto* player = engine::GameObject::Create(name);
  player->transform()->SetPosition(position);
  AddCharacterController(player);
  player->AddComponent<Player::PlayerVitals>();
  player->AddComponent<Player::PlayerDamageable>();
  player->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize(playerId, local);
  return player;
}

/// A safe zone of `radius` round `center` that waits for a long time before it shrinks.
inline BattleRoyale::SafeZoneController* MakeWaitingZone(const engine::Vector3& center, float radius) {
  auto* go = engine::GameObject::Create("Zone");
  go->transform()->SetPosition(center);
  auto zone = go->AddComponent<BattleRoyale::SafeZoneController>();
  auto plan = std::make_shared<BattleRoyale::SafeZonePlan>();
  plan->initialRadius = radius;
  plan->phases = {{1000.0f, 10.0f, 0.5f, 0.0f, 1.0f}};
  zone->ConfigurePlan(plan, nullptr);
  return zone.get();
}

/// A manual medical kit lying at `position`.
inline Inventory::LootPickup* MakeMedkitPickup(const engine::Vector3& position, const char* id = "loot-1") {
  auto* go = engine::GameObject::Create("Medkit");
  go->transform()->SetPosition(position);
  auto item = std::make_shared<Inventory::InventoryItem>();
  item->type = Inventory::InventoryItemType::Medkit;
  item->displayName = "Medkit";
  auto pickup = go->AddComponent<Inventory::LootPickup>();
  pickup->Configure(item, id, false);
  return pickup.get();
}

}  // namespace Zor::Bots::testing
