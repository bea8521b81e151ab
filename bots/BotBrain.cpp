/*
 * Decides what a bot does and hands the work to its motor, combat and inventory. Every frame
 * Update handles death and healing, picks up loot within reach and attacks the current target; at
 * spaced intervals it also calls Think, which chooses a state and a destination. Think takes the
 * first case that applies: heal, return to the zone, face an enemy, fetch loot, check a last
 * sighting, wander. The two share state, target and lootTarget, so a choice made in Think steers
 * the frames until the next decision.
 */
#include "bots/BotBrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bots/BotCombat.h"
#include "bots/BotDifficultyProfile.h"
#include "bots/BotMotor.h"
#include "bots/BotPerception.h"
#include "bots/LootOwnerLookup.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "match/SafeZoneController.h"
#include "player/LootPickup.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Bots {

int BotBrain::AimHash() {
  static const int hash = engine::Animator::StringToHash(kAimParameter);
  return hash;
}

void BotBrain::Configure(BattleRoyale::SafeZoneController* zone, engine::LayerMask lootLayers,
                         engine::LayerMask coverLayers) {
  safeZone = zone;
  lootMask = lootLayers;
  coverMask = coverLayers;
}

void BotBrain::Awake() {
  if (!motor) motor = GetComponent<BotMotor>();
  if (!perception) perception = GetComponent<BotPerception>();
  if (!combat) combat = GetComponent<BotCombat>();
  if (!inventory) inventory = GetComponent<Inventory::PlayerInventory>();
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  animator = GetComponentInChildren<engine::Animator>(true);
  ApplyDifficulty();
}

// Without a profile the authored interval stands. With one, Update reads the interval from the
// profile itself, so the copy made here serves only if the profile later goes away.
void BotBrain::ApplyDifficulty() {
  if (!difficulty) return;
  decisionInterval = difficulty->decisionInterval;
  if (combat) combat->ConfigureDifficulty(difficulty.get());
}

// This helper and the two below accept a missing part, so a bot without a motor or an animator
// still thinks.
void BotBrain::StopMotor() {
  if (motor) motor->Stop();
}

void BotBrain::MoveTo(const engine::Vector3& point, bool run) {
  if (motor) motor->SetDestination(point, run);
}

void BotBrain::SetAim(bool value) {
  if (animator) animator->SetBool(kAimParameter, value);
}

void BotBrain::Update() {
  // BotAiLod may switch a dead bot's brain on again; the next Update then ends here and switches
  // it off once more.
  if (vitals && !vitals->IsAlive()) {
    StopMotor();
    SetEnabled(false);
    return;
  }
  if (inventory && inventory->IsHealing()) {
    target = nullptr;
    StopMotor();
    SetAim(false);
    return;
  }
  // Runs every frame, not only on decisions, so that a bot walking past its loot between two
  // decisions still takes it.
  TryCollectCurrentLoot();
  SetAim(state == State::Fight && target);

  const float now = engine::Time::time();
  if (now >= nextDecision) {
    const float interval = difficulty ? difficulty->decisionInterval : decisionInterval;
    // The random part keeps bots that started together from all deciding in the same frame.
    nextDecision = now + interval + engine::Random::Range(0.0f, kDecisionJitter);
    Think();
  }

  engine::Transform* enemy = target.get();
  if (state == State::Fight && enemy && combat) {
    const engine::Vector3 to = enemy->position() - transform()->position();
    // Height is left out here, while Think measures in 3D. With a fightDistance of 40, an enemy 39
    // m across and 20 m up (about 44 m) is attacked while the bot still runs closer.
    if (to.x * to.x + to.z * to.z <= fightDistance * fightDistance) combat->TryAttack(enemy);
  }
}

void BotBrain::Think() {
  if (TryHeal()) return;
  const engine::Vector3 here = transform()->position();
  BattleRoyale::SafeZoneController* zone = safeZone.get();
  // Being outside the zone outranks a visible enemy. The old target stays set, but Update attacks
  // only in the Fight state, so the bot runs without attacking.
  if (zone && !zone->IsInside(here)) {
    lootTarget = nullptr;
    state = State::Rotate;
    MoveTo(zone->Center(), true);
    return;
  }

  target = perception ? perception->CurrentTarget() : nullptr;
  if (engine::Transform* enemy = target.get()) {
    lootTarget = nullptr;
    const float s = (enemy->position() - here).sqrMagnitude();
    const float coverChance = difficulty ? difficulty->useCoverChance : kDefaultCoverChance;
    engine::Vector3 cover;
    // The distance test comes first, so far enemies cost neither a random roll nor a physics
    // query. If no cover is found, the bot fights instead.
    if (s < kCoverSquaredDistance && engine::Random::value() <= coverChance && TryFindCover(cover)) {
      state = State::Cover;
      MoveTo(cover, true);
      return;
    }
    MaybeSwitchWeapon(s);
    state = State::Fight;
    if (s > fightDistance * fightDistance) {
      MoveTo(enemy->position(), true);
    } else {
      StopMotor();
    }
    return;
  }

  Inventory::LootPickup* pickup = nullptr;
  if (TryFindLoot(pickup)) {
    lootTarget = pickup;
    state = State::Loot;
    MoveTo(pickup->transform()->position(), false);
    return;
  }

  lootTarget = nullptr;
  // A sighting outside the zone is not worth the zone's damage: only one inside it (or any, without a zone) is
  // investigated.
  if (perception && perception->LastKnownPosition() != engine::Vector3::zero() &&
      (!zone || zone->IsInside(perception->LastKnownPosition()))) {
    state = State::Investigate;
    MoveTo(perception->LastKnownPosition(), true);
    return;
  }
  state = State::Rotate;
  if (zone) {
    // The point lies within r of the zone's centre, and the minimum keeps r useful when the zone
    // has shrunk to nothing. Without a zone no new destination is given.
    const engine::Vector2 p = engine::Random::insideUnitCircle();
    const float r = std::max(kMinimumWanderRadius, kWanderRadiusShare * zone->CurrentRadius());
    MoveTo(zone->Center() + engine::Vector3(p.x * r, 0.0f, p.y * r), false);
  }
}

// Returns true only when a medkit was really started, which ends the decision. A failed roll is
// not remembered: the chance is drawn again at the next decision, for as long as health is at or
// below the limit.
bool BotBrain::TryHeal() {
  if (!inventory || !vitals || vitals->Health() > healBelowHealth || inventory->Medkits() <= 0) return false;
  const float chance = difficulty ? difficulty->healChance : kDefaultHealChance;
  if (chance < engine::Random::value()) return false;
  if (!inventory->TryUseMedkit()) return false;
  target = nullptr;
  state = State::Cover;
  StopMotor();
  return true;
}

void BotBrain::MaybeSwitchWeapon(float targetSqrDistance) {
  if (!inventory || !inventory->SecondaryWeapon()) return;
  const float chance = difficulty ? difficulty->weaponSwitchChance : kDefaultWeaponSwitchChance;
  if (chance < engine::Random::value()) return;
  const Inventory::PlayerInventory::Weapon* wanted = std::sqrt(targetSqrDistance) < kSecondaryWeaponDistance
                                                         ? inventory->SecondaryWeapon()
                                                         : inventory->PrimaryWeapon();
  // SwitchWeapon is not told which weapon to take, so it is called only when the active one is not
  // the wanted one.
  if (inventory->ActiveWeapon() != wanted) inventory->SwitchWeapon();
}

void BotBrain::TryCollectCurrentLoot() {
  Inventory::LootPickup* pickup = lootTarget.get();
  if (!pickup) return;
  if (engine::Vector3::Distance(pickup->transform()->position(), transform()->position()) > pickupDistance) return;
  // Cleared before the attempt, so a refused pickup is not tried again every frame; Think may
  // still choose it later.
  lootTarget = nullptr;
  // Taking a weapon while holding one puts the held weapon down beside the bot, where it would be the nearest loot.
  const Inventory::LootPickup::ItemPtr& item = pickup->Item();
  const Inventory::PlayerInventory::Weapon* held = inventory ? inventory->ActiveWeapon() : nullptr;
  const auto heldConfig = item && item->type == Inventory::InventoryItemType::Weapon && held ? held->Config() : nullptr;
  // The held weapon's config was read before this call, because the exchange changes what is held.
  // Remembering it makes TryFindLoot pass over that weapon, or the bot could swap the same two
  // back and forth.
  if (pickup->TryGiveTo(this) && heldConfig && !IsPutDown(heldConfig.get())) putDownWeapons_.push_back(heldConfig);
}

// Compares config objects by address, so any weapon that shares a remembered config counts as put
// down too.
bool BotBrain::IsPutDown(const Combat::WeaponConfig* config) const {
  return std::any_of(putDownWeapons_.begin(), putDownWeapons_.end(),
                     [config](const auto& c) { return c.get() == config; });
}

bool BotBrain::TryFindLoot(Inventory::LootPickup*& pickup) const {
  pickup = nullptr;
  const engine::Vector3 here = transform()->position();
  float bestSquared = std::numeric_limits<float>::infinity();
  // Most colliders in reach belong to no pickup: which one a collider belongs to is kept between the bots' searches.
  LootOwnerLookup& owners = LootOwnerLookup::Shared();
  owners.Refresh();
  for (engine::Collider* collider :
       engine::Physics::OverlapSphere(here, lootSearchRadius, lootMask, engine::QueryTriggerInteraction::Collide)) {
    auto* candidate = owners.OwnerOf(*collider);
    if (!candidate) continue;
    const Inventory::LootPickup::ItemPtr& item = candidate->Item();
    if (item && item->type == Inventory::InventoryItemType::Weapon && item->weaponConfig &&
        IsPutDown(item->weaponConfig.get()))
      continue;
    const float squared = (candidate->transform()->position() - here).sqrMagnitude();
    // On equal distances the first one found stays.
    if (squared < bestSquared) {
      bestSquared = squared;
      pickup = candidate;
    }
  }
  return pickup != nullptr;
}

bool BotBrain::TryFindCover(engine::Vector3& point) const {
  point = engine::Vector3::zero();
  const engine::Vector3 here = transform()->position();
  const std::vector<engine::Collider*> found =
      engine::Physics::OverlapSphere(here, coverSearchRadius, coverMask, engine::QueryTriggerInteraction::Ignore);
  if (found.empty()) return false;
  // The index is valid only if Range leaves out its upper bound; the empty case has already
  // returned.
  const engine::Collider* cover = found[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(found.size())))];
  const engine::Vector3 away = (here - cover->bounds().center).normalized();
  // The point stands off the surface on the bot's side. For a bot at x = 0 and a cover reaching
  // from 9 to 11, it is 9 minus kCoverOffset.
  point = cover->ClosestPoint(here) + away * kCoverOffset;
  return true;
}

}  // namespace Zor::Bots
