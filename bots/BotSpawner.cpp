/*
 * Creates bots one at a time until humans and bots together reach the target population.
 * FillToTarget repeats TrySpawnOne, which chooses a pose, lets a resolver adjust it, then
 * instantiates and checks the copy inside a build scope. The length of spawnedBots is the shared
 * state: it decides when to stop and also selects the next spawn point or ring angle and the bot's
 * name. Dropping destroyed entries therefore lets those numbers be used again.
 */
#include "bots/BotSpawner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bots/ProductionBotAgent.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/CharacterController.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneDamageApplier.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerVitals.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::Bots {

namespace {

bool HasRequiredComponents(const engine::GameObject& bot) {
  return bot.GetComponent<engine::CharacterController>() && bot.GetComponent<Player::PlayerVitals>() &&
         bot.GetComponent<Player::PlayerEquipment>() && bot.GetComponent<BattleRoyale::MatchParticipant>() &&
         bot.GetComponent<Player::PlayerDamageable>() && bot.GetComponent<BattleRoyale::SafeZoneDamageApplier>() &&
         bot.GetComponent<ProductionBotAgent>();
}

/// A refused copy leaves at once: inactive it never wakes (so it never registers with the match), then it goes.
void Reject(engine::GameObject* copy) {
  copy->SetActive(false);
  engine::Destroy(copy);
}

}  // namespace

void BotSpawner::FillToTarget(int humanPlayers) {
  // Destroyed bots still count until removed, so this must come first. With a target of 32 and 5
  // humans, 27 bots are needed; if 3 of 27 were destroyed, 24 remain and 3 are spawned.
  RemoveDestroyedBots();
  const int needed = std::max(0, EffectiveTargetPopulation() - std::max(0, humanPlayers));
  while (SpawnedCount() < needed) {
    // A failed spawn leaves the count unchanged, so carrying on after a lasting failure would
    // never end.
    if (!TrySpawnOne()) break;
  }
}

void BotSpawner::RemoveDestroyedBots() {
  spawnedBots.erase(std::remove_if(spawnedBots.begin(), spawnedBots.end(),
                                   [](const engine::Ref<engine::GameObject>& bot) { return !bot; }),
                    spawnedBots.end());
}

bool BotSpawner::TryPickSpawnPose(int k, engine::Vector3& position, engine::Quaternion& rotation) const {
  if (!spawnPoints.empty()) {
    // Spawn numbers wrap around the list: with 4 points, number 5 uses index 1. The empty check
    // above keeps the divisor from being zero.
    const engine::Transform* point = spawnPoints[static_cast<std::size_t>(k) % spawnPoints.size()].get();
    if (!point) return false;
    const engine::Vector3 u = engine::Random::insideUnitSphere();
    const engine::Vector3 p = point->position();
    // Dropping the sphere's y keeps the scatter flat and within spawnRadius, denser towards the
    // middle.
    position = {p.x + u.x * spawnRadius, p.y, p.z + u.z * spawnRadius};
    rotation = point->rotation();
    engine::NavMeshHit hit;
    // When no navigation mesh is near enough, the scattered position stands and the pose still
    // succeeds.
    if (engine::NavMesh::SamplePosition(position, hit, std::max(kMinimumNavSampleDistance, spawnRadius),
                                        engine::NavMesh::AllAreas)) {
      position = hit.position;
    }
    return true;
  }
  const engine::Vector3 c = transform()->position();
  const float angle = static_cast<float>(k) * kFallbackRingAngleDegrees * engine::Mathf::Deg2Rad;
  // The square root spreads bots evenly by area instead of crowding the centre. By default number
  // 0 lands about 159 m out and number 31 at 900 m; with a population of 64, number 0 would get
  // 112.5 m and is pushed out to 150. The effective population is at least 1, so the division is
  // sound.
  const float r = std::max(
      kFallbackRingMinimumRadius,
      fallbackRingRadius * std::sqrt(static_cast<float>(k + 1) / static_cast<float>(EffectiveTargetPopulation())));
  position = {c.x + engine::Mathf::Cos(angle) * r, c.y + kFallbackRingHeight, c.z + engine::Mathf::Sin(angle) * r};
  rotation = engine::Quaternion::identity();
  return true;
}

bool BotSpawner::TrySpawnOne() {
  const int k = SpawnedCount();
  engine::Vector3 position;
  engine::Quaternion rotation;
  if (!TryPickSpawnPose(k, position, rotation)) return false;
  if (auto* resolver = engine::FindObjectOfType<World::SafeSpawnResolver>()) {
    engine::Vector3 resolved;
    // A separate output variable keeps the picked position intact when resolving fails.
    if (resolver->TryResolve(position + engine::Vector3(0.0f, kResolveLift, 0.0f), resolved)) position = resolved;
  }

  if (!botTemplate) botTemplate = engine::Resources::LoadTemplate(kTemplatePath);
  // A failed load leaves the reference empty, so the next call tries again.
  if (!botTemplate) {
    engine::Log::Error(fmt::format("ZOR Bots: missing production bot template at Resources/{}.", kTemplatePath), this);
    return false;
  }

  engine::GameObject* bot = nullptr;
  {
    // Inside this build the copy is complete but not yet awake, so a refused copy can leave before its participant
    // is enabled and joins the match (where it could start the countdown or be counted alive).
    engine::BuildScope build;
    bot = engine::Instantiate(botTemplate, position, rotation);
    if (!bot) return false;
    // Tested apart from the other components so that its absence gets its own message.
    if (!bot->GetComponent<BattleRoyale::MatchParticipant>()) {
      engine::Log::Error(
          "ZOR Bots: production bot template is invalid because its MatchParticipant component is missing.", this);
      Reject(bot);
      return false;
    }
    if (!HasRequiredComponents(*bot)) {
      engine::Log::Error("ZOR Bots: production bot template is missing one or more required gameplay components.",
                         this);
      Reject(bot);
      return false;
    }
  }
  // Awake and OnEnable have run with the build's end (unless an outer build is still open).
  auto* participant = bot->GetComponent<BattleRoyale::MatchParticipant>();
  if (!participant) return false;
  participant->ConfigureAsBot(fmt::format("Bot {}", k + 1));
  // Added last, so refused copies never use up a number; k was read before this, so the first bot
  // is "Bot 1".
  spawnedBots.emplace_back(bot);
  return true;
}

}  // namespace Zor::Bots
