#pragma once
// Scene pieces shared by the bot tests: a flat ground, a production bot built like the real template, the local
// player and a running match manager.
#include "bots/ProductionBotAgent.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneDamageApplier.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerVitals.h"

namespace Zor::Bots::testing {

/// A flat box whose top face is at y = `top`.
inline engine::GameObject* MakeGround(float top = 0.0f, float size = 400.0f) {
  auto* ground = engine::GameObject::Create("Ground");
  ground->transform()->SetPosition({0.0f, top - 0.5f, 0.0f});
  ground->AddComponent<engine::BoxCollider>()->SetSize({size, 1.0f, size});
  return ground;
}

/// A 2 m character controller standing on its feet (centre 1 m up).
inline void AddCharacterController(engine::GameObject* go) {
  auto controller = go->AddComponent<engine::CharacterController>();
  controller->SetHeight(2.0f);
  controller->SetCenter({0.0f, 1.0f, 0.0f});
}

/// What the spawner requires of a bot. `withZoneDamage` false leaves out one of the seven components.
inline engine::GameObject* BuildBotObject(bool withZoneDamage = true, bool withParticipant = true) {
  auto* bot = engine::GameObject::Create("BotProduction");
  AddCharacterController(bot);
  bot->AddComponent<Player::PlayerVitals>();
  bot->AddComponent<Player::PlayerEquipment>();
  if (withParticipant) bot->AddComponent<BattleRoyale::MatchParticipant>();
  bot->AddComponent<Player::PlayerDamageable>();
  if (withZoneDamage) bot->AddComponent<BattleRoyale::SafeZoneDamageApplier>();
  bot->AddComponent<ProductionBotAgent>();
  return bot;
}

/// A live bot participant at `position`.
inline ProductionBotAgent* MakeBot(const engine::Vector3& position, const char* name = "Bot") {
  auto* bot = BuildBotObject();
  bot->transform()->SetPosition(position);
  bot->GetComponent<BattleRoyale::MatchParticipant>()->ConfigureAsBot(name);
  return bot->GetComponent<ProductionBotAgent>();
}

/// The local player on foot at `position`, with a plane passenger and a parachute that are idle.
inline BattleRoyale::MatchParticipant* MakeLocalPlayer(const engine::Vector3& position) {
  auto* player = engine::GameObject::Create("Player");
  player->transform()->SetPosition(position);
  AddCharacterController(player);
  player->AddComponent<Player::PlayerVitals>();
  player->AddComponent<Player::PlayerDamageable>();
  player->AddComponent<BattleRoyale::ParachuteController>();
  player->AddComponent<BattleRoyale::DropPlanePassenger>();
  auto participant = player->AddComponent<BattleRoyale::MatchParticipant>();
  participant->ConfigureAsLocalPlayer("Player");
  return participant.get();
}

/// A match manager that never starts by itself.
inline BattleRoyale::MatchManager* MakeManager() {
  auto manager = engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>();
  manager->autoStart = false;
  return manager.get();
}

}  // namespace Zor::Bots::testing
