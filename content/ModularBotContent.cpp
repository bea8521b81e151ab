/*
 * Assembles two kinds of bot by adding components to a common body. Each builder opens a build
 * scope, adds and wires the parts inside it, lets the scope close, and then turns the object into
 * a bot participant. The modular bot gets an inventory with two weapons and separate motor,
 * perception, combat and brain components; the navigation-mesh bot gets an agent, one controller
 * and a weapon with its own aim camera. The modular bots' brains share one difficulty profile. A
 * last function prepares a player so that these bots can look for it.
 */
#include "content/ModularBotContent.h"

#include <string>

#include "bots/BotAiLod.h"
#include "content/BotContent.h"
#include "bots/BotBrain.h"
#include "bots/BotCombat.h"
#include "bots/BotController.h"
#include "bots/BotDifficultyProfile.h"
#include "bots/BotDropController.h"
#include "bots/BotMotor.h"
#include "bots/BotPerception.h"
#include "bots/BotZoneBehaviour.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/MatchSceneAssembler.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "match/SafeZoneDamageApplier.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/StockWeaponConfigs.h"

namespace Zor::Content {

namespace {

constexpr int kMedkits = 2;
// Given in full to each of the two ammo kinds the inventory is filled with, medium and light.
constexpr int kReserveRounds = 60;

/// A bot object on the bots' layer with the body every bot of the content has.
engine::GameObject* CreateBot(const engine::Vector3& position, std::string_view name) {
  engine::GameObject* bot = engine::GameObject::Create(std::string(name));
  bot->SetLayer(kBotLayer);
  bot->transform()->SetPosition(position);
  AddBotBody(bot);
  return bot;
}

/// The Normal preset, shared by every modular bot built here.
std::shared_ptr<Bots::BotDifficultyProfile> NormalDifficulty() {
  // Built on the first call and kept for the whole run, so the brains point at the same object: a
  // change made through one bot reaches all of them.
  static const auto profile = [] {
    auto p = std::make_shared<Bots::BotDifficultyProfile>();
    Bots::BotDifficultyProfile::ApplyPreset(p.get(), Bots::BotDifficulty::Normal);
    return p;
  }();
  return profile;
}

/// Makes the copy a bot participant once its build is complete.
void JoinAsBot(engine::GameObject* bot, std::string_view name) {
  if (auto* participant = bot->GetComponent<BattleRoyale::MatchParticipant>()) participant->ConfigureAsBot(name);
}

}  // namespace

engine::GameObject* BuildModularBot(const engine::Vector3& position, std::string_view name,
                                    const ModularBotOptions& options) {
  // Declared outside the block because the scope must end, and the components wake, before the bot
  // is joined to the match.
  engine::GameObject* bot = nullptr;
  {
    // Every companion is in place before any of them wakes, as in an authored object.
    engine::BuildScope build;
    bot = CreateBot(position, name);
    bot->AddComponent<BattleRoyale::SafeZoneDamageApplier>();
    auto inventory = bot->AddComponent<Inventory::PlayerInventory>();
    // These weapons are tied to the inventory and get no camera; BuildNavMeshBot does the
    // opposite, with a camera and no inventory.
    auto* primary = BattleRoyale::MatchSceneAssembler::CreateRuntimeWeapon(
        bot->transform(), inventory.get(), nullptr, Combat::StockWeaponConfigs::BuildPrimary(0), "PrimaryWeapon",
        {0.3f, 1.3f, 0.4f});
    auto* secondary = BattleRoyale::MatchSceneAssembler::CreateRuntimeWeapon(
        bot->transform(), inventory.get(), nullptr, Combat::StockWeaponConfigs::BuildSecondary(), "SecondaryWeapon",
        {-0.3f, 1.1f, 0.1f});
    inventory->primaryWeapon = primary;
    inventory->secondaryWeapon = secondary;
    inventory->mediumAmmo = kReserveRounds;
    inventory->lightAmmo = kReserveRounds;
    inventory->SetMedkitCount(kMedkits);

    bot->AddComponent<Bots::BotMotor>();
    auto perception = bot->AddComponent<Bots::BotPerception>();
    // LayerMask takes bits, not a layer number: layer 8 becomes 1 << 8 = 256.
    perception->targetMask = engine::LayerMask(1 << kPlayerLayer);
    perception->occlusionMask = engine::LayerMask::Everything();
    auto combat = bot->AddComponent<Bots::BotCombat>();
    // Uses the same index 0 as the primary weapon above; changing one alone would arm the combat
    // component and the inventory differently.
    combat->weapon = Combat::StockWeaponConfigs::BuildPrimary(0);
    combat->hitMask = engine::LayerMask::Everything();
    auto brain = bot->AddComponent<Bots::BotBrain>();
    brain->difficulty = NormalDifficulty();
    brain->Configure(options.zone, engine::LayerMask::Everything(), engine::LayerMask(1 << kCoverLayer));
    if (options.withLevelOfDetail) bot->AddComponent<Bots::BotAiLod>();
    if (options.withDrop) {
      bot->AddComponent<BattleRoyale::ParachuteController>();
      bot->AddComponent<BattleRoyale::DropPlanePassenger>();
      auto drop = bot->AddComponent<Bots::BotDropController>();
      drop->dropTargets = options.dropTargets;
      drop->groundMask = engine::LayerMask::Everything();
    }
  }
  JoinAsBot(bot, name);
  return bot;
}

engine::GameObject* BuildNavMeshBot(const engine::Vector3& position, std::string_view name,
                                    BattleRoyale::SafeZoneController* zone) {
  engine::GameObject* bot = nullptr;
  {
    engine::BuildScope build;
    bot = CreateBot(position, name);
    bot->AddComponent<engine::NavMeshAgent>();
    // The weapon fires along its aim camera, which turns with the bot; the camera renders nothing.
    engine::GameObject* aim = engine::GameObject::Create("Aim", bot->transform());
    aim->transform()->SetLocalPosition({0.0f, 1.5f, 0.0f});
    auto camera = aim->AddComponent<engine::Camera>();
    camera->SetEnabled(false);
    auto* weapon = BattleRoyale::MatchSceneAssembler::CreateRuntimeWeapon(
        bot->transform(), nullptr, camera.get(), Combat::StockWeaponConfigs::BuildPrimary(0), "Weapon",
        {0.3f, 1.3f, 0.4f});
    auto controller = bot->AddComponent<Bots::BotController>();
    // Both layers, 256 | 512 = 768, so these bots look for other bots as well as for players.
    controller->targetMask = engine::LayerMask((1 << kPlayerLayer) | (1 << kBotLayer));
    controller->weapon = weapon;
    auto returning = bot->AddComponent<Bots::BotZoneBehaviour>();
    returning->safeZone = zone;
  }
  JoinAsBot(bot, name);
  return bot;
}

void DressAsAuthoredPlayer(engine::GameObject* player) {
  if (!player) return;
  player->SetLayer(kPlayerLayer);
  // An identity already present is kept untouched, so calling this twice, or on a player that has
  // one, changes only the layer.
  if (!player->GetComponent<Networking::NetworkPlayerIdentity>()) {
    player->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("", true);
  }
}

}  // namespace Zor::Content
