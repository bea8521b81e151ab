#pragma once
// BotBrain: the modular bot's decision maker. A few times a second (decisionInterval plus up to 0.12 s) it chooses
// one of five states in this order of precedence: heal when hurt (then Cover, standing still), run into the safe zone
// when outside it (Rotate), take cover from a target within 18 m or fight it (standing within fightDistance, running
// at it beyond), walk to the nearest loot (passing over weapons of a kind it has put down in a swap, which would
// only swap them back), run to where a target was last seen inside the zone (Investigate), or walk
// to a random point near the zone centre (Rotate). Every frame it takes loot it has reached, sets the animator's
// "Aim" and, while fighting a target within fightDistance horizontally, asks the combat component to fire. Death
// switches it off; it pauses while a medical kit is in use. Missing companions are tolerated. Only authored bots
// carry it; no code creates or configures it.
#include <memory>
#include <string_view>
#include <vector>

#include "bots/BotCombat.h"
#include "bots/BotDifficultyProfile.h"
#include "bots/BotMotor.h"
#include "bots/BotPerception.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "match/SafeZoneController.h"
#include "player/LootPickup.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Bots {

class BotBrain : public engine::Behaviour {
  ZOR_COMPONENT(BotBrain)
 public:
  enum class State {
    Loot = 0,         ///< walking to loot (the starting state)
    Rotate = 1,       ///< heading into the zone, or wandering near its centre
    Investigate = 2,  ///< running to where a target was last seen
    Fight = 3,        ///< chasing or shooting a seen target
    Cover = 4         ///< running to cover, or standing while healing
  };

  /// The animator's bool parameter.
  static constexpr std::string_view kAimParameter = "Aim";
  /// Up to this long is added to each decision interval, s.
  static constexpr float kDecisionJitter = 0.12f;
  /// A target nearer than this (squared, m²) may send the bot into cover.
  static constexpr float kCoverSquaredDistance = 324.0f;
  /// The secondary weapon is wanted nearer than this, m.
  static constexpr float kSecondaryWeaponDistance = 18.0f;
  /// Cover points lie this far out from the cover collider's surface, m.
  static constexpr float kCoverOffset = 1.2f;
  /// Wandering points lie within max(12, 0.35 x the zone's radius) of its centre, m.
  static constexpr float kMinimumWanderRadius = 12.0f;
  static constexpr float kWanderRadiusShare = 0.35f;
  /// Chances without a profile.
  static constexpr float kDefaultCoverChance = 0.7f;
  static constexpr float kDefaultHealChance = 0.8f;
  static constexpr float kDefaultWeaponSwitchChance = 0.35f;
  /// Animator id of "Aim".
  static int AimHash();

  /// Sets the safe zone and the loot and cover layers.
  void Configure(BattleRoyale::SafeZoneController* zone, engine::LayerMask lootLayers, engine::LayerMask coverLayers);
  /// Without a profile nothing; otherwise takes its decision interval and tunes the combat component with it.
  void ApplyDifficulty();

  State CurrentState() const { return state; }
  engine::Transform* Target() const { return target.get(); }
  Inventory::LootPickup* LootTarget() const { return lootTarget.get(); }

  void Awake() override;
  void Update() override;

  // Companions, taken from the own object when not set.
  engine::Ref<BotMotor> motor;
  engine::Ref<BotPerception> perception;
  engine::Ref<BotCombat> combat;
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;  ///< authored or configured only
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<Player::PlayerVitals> vitals;
  // Authored values.
  std::shared_ptr<BotDifficultyProfile> difficulty;  ///< optional tuning
  engine::LayerMask lootMask = engine::LayerMask::Nothing();
  engine::LayerMask coverMask = engine::LayerMask::Nothing();
  float decisionInterval = 0.45f;   ///< s between decisions without a profile
  float lootSearchRadius = 28.0f;   ///< m
  float pickupDistance = 1.8f;      ///< m (3D) at which the chosen loot is taken
  float coverSearchRadius = 12.0f;  ///< m
  float fightDistance = 45.0f;      ///< m: stand and fire within it, run at the target beyond it
  float healBelowHealth = 48.0f;    ///< health at or below which the bot tries to heal
  engine::Ref<engine::Animator> animator;  ///< the first animator below the object (inactive ones included)

  ZOR_FIELDS(motor, perception, combat, safeZone, inventory, vitals, difficulty, lootMask, coverMask, decisionInterval,
             lootSearchRadius, pickupDistance, coverSearchRadius, fightDistance, healBelowHealth, animator)

 private:
  void Think();
  bool TryHeal();
  void MaybeSwitchWeapon(float targetSqrDistance);
  void TryCollectCurrentLoot();
  bool TryFindLoot(Inventory::LootPickup*& pickup) const;
  bool TryFindCover(engine::Vector3& point) const;
  bool IsPutDown(const Combat::WeaponConfig* config) const;
  void StopMotor();
  void MoveTo(const engine::Vector3& point, bool run);
  void SetAim(bool value);

  float nextDecision = 0.0f;  ///< scaled s
  State state = State::Loot;
  engine::Ref<engine::Transform> target;
  engine::Ref<Inventory::LootPickup> lootTarget;
  /// The weapons this bot has put down in a swap: it does not go back for them (that would swap them back).
  std::vector<std::shared_ptr<const Combat::WeaponConfig>> putDownWeapons_;
};

}  // namespace Zor::Bots
