/*
 * Turns repeated attack requests into bursts of single ray-cast shots. TryAttack passes each
 * request through shared timers for the pause, the burst and the next shot, then settles the first
 * thing hit that is not the bot itself. A remote player's hit is only announced through an event;
 * anything else damageable is hurt directly. Awake supplies a weapon with matching aim and burst
 * values when none is set, so difficulty values have to be applied after that to last.
 */
#include "bots/BotCombat.h"

#include <algorithm>

#include "bots/BotDifficultyProfile.h"
#include "engine/core/Random.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/IDamageable.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::Bots {

namespace {

// Shared by hit and miss lines: together they appear at most once per second for each bot.
constexpr float kDebugInterval = 1.0f;
// Keeps the division for the shot interval finite; a rate of zero gives one shot per 100 s.
constexpr float kMinimumRoundsPerSecond = 0.01f;

/// A uniform draw between two authored bounds, whichever way round they were given.
float RangeInOrder(float a, float b) { return engine::Random::Range(std::min(a, b), std::max(a, b)); }

}  // namespace

// Makes a new config on each call, so bots never share one. 8.5 rounds per second means a shot
// about every 0.118 s.
std::shared_ptr<Combat::WeaponConfig> BotCombat::BuildFallbackWeapon() {
  auto config = std::make_shared<Combat::WeaponConfig>();
  config->weaponId = "bot_ak74_runtime";
  config->displayName = "AK-74";
  config->damage = 24.0f;
  config->range = 180.0f;
  config->weaponClass = Combat::WeaponClass::Assault;
  config->ammoClass = Combat::AmmoClass::Medium;
  config->roundsPerSecond = 8.5f;
  config->magazineSize = 40;
  config->reloadSeconds = 2.2f;
  config->verticalRecoil = 1.0f;
  config->horizontalRecoil = 0.4f;
  config->spreadDegrees = 1.25f;
  return config;
}

// A bot that already has a weapon keeps all its values. Otherwise aim error, bursts and pauses are
// replaced along with the weapon.
void BotCombat::Awake() {
  if (weapon) return;
  weapon = BuildFallbackWeapon();
  aimErrorDegrees = 0.9f;
  burstMin = 0.24f;
  burstMax = 0.58f;
  burstPauseMin = 0.28f;
  burstPauseMax = 0.72f;
  engine::Log::Info("QAM_BOT_WEAPON_FALLBACK bot=" + gameObject()->name());
}

void BotCombat::SetWeapon(ConfigPtr config) {
  if (config) weapon = std::move(config);
}

// A null config keeps the current weapon, but muzzle and mask are always overwritten. A null
// muzzle makes shots start at kMuzzleHeight above the bot.
void BotCombat::Configure(ConfigPtr config, engine::Transform* muzzleTransform, engine::LayerMask mask) {
  if (config) weapon = std::move(config);
  muzzle = muzzleTransform;
  hitMask = mask;
}

void BotCombat::ConfigureDifficulty(const BotDifficultyProfile* profile) {
  if (!profile) return;
  aimErrorDegrees = profile->aimErrorDegrees;
  // The floor prevents division by zero or a negative pause. Higher aggression shortens the
  // pauses; burst length is untouched.
  const float a = std::max(kMinimumAggression, profile->aggression);
  burstPauseMin = kBasePauseMin / a;
  burstPauseMax = kBasePauseMax / a;
}

// Searches the target and its parents. An authored component that grants no protection does not
// end the search: the passenger and parachute are still asked.
bool BotCombat::IsProtectedTarget(const engine::Transform& target) {
  if (auto* authored = target.GetComponentInParent<BattleRoyale::QamVorudodoGameplayRuntime>()) {
    if (authored->IsAboardDropPlane() || authored->IsParachuting() || authored->IsSpawnProtected()) return true;
  }
  if (auto* passenger = target.GetComponentInParent<BattleRoyale::DropPlanePassenger>();
      passenger && passenger->IsAboard()) {
    return true;
  }
  auto* parachute = target.GetComponentInParent<BattleRoyale::ParachuteController>();
  return parachute && parachute->IsActive();
}

// Takes a callable so that the text is built only when a line is due.
template <class Line>
void BotCombat::DebugLog(float now, Line&& line) {
  if (now < nextDebugAt) return;
  nextDebugAt = now + kDebugInterval;
  engine::Log::Info(line());
}

void BotCombat::TryAttack(engine::Transform* target) {
  if (!target || !weapon) return;
  const float now = engine::Time::time();
  if (now < nextBurstAt) return;
  // Inside a burst between two shots the attempt does nothing whether the target is protected or not: the
  // protection (a walk over the target's components) is only asked when the attempt could fire or touch the timers.
  if (now <= burstEndsAt && now < nextShotTime) return;
  if (IsProtectedTarget(*target)) return;

  // Example: a burst ended at 5.0 and nextBurstAt is 4.0, so a pause is drawn, say until 5.6. At
  // 5.6 nextBurstAt exceeds burstEndsAt, which marks the pause as served, and a new burst begins.
  if (now > burstEndsAt) {
    if (nextBurstAt <= burstEndsAt) {
      // The burst is over and no pause has followed it yet.
      nextBurstAt = now + RangeInOrder(burstPauseMin, burstPauseMax);
      return;
    }
    burstEndsAt = now + RangeInOrder(burstMin, burstMax);
  }
  if (now < nextShotTime) return;
  // Set before the ray is cast, so a miss costs as much time as a hit.
  nextShotTime = now + 1.0f / std::max(weapon->roundsPerSecond, kMinimumRoundsPerSecond);

  const engine::Transform* self = transform();
  const engine::Vector3 origin =
      muzzle ? muzzle->position() : self->position() + engine::Vector3(0.0f, kMuzzleHeight, 0.0f);
  const engine::Vector3 aim = target->position() + engine::Vector3(0.0f, kAimHeight, 0.0f);
  const float error = std::max(0.0f, aimErrorDegrees);
  // Pitch and yaw are drawn separately; an error of 0 sends the shot exactly at the aim point.
  const float pitch = engine::Random::Range(-error, error);
  const float yaw = engine::Random::Range(-error, error);
  const engine::Vector3 direction = engine::Quaternion::Euler(pitch, yaw, 0.0f) * (aim - origin).normalized();

  const std::string& botName = gameObject()->name();
  // The first foreign hit decides the shot, so the loop relies on hits arriving nearest first.
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(origin, direction, weapon->range, hitMask,
                                                                   engine::QueryTriggerInteraction::Ignore)) {
    if (!hit.collider || hit.collider->transform()->IsChildOf(self)) continue;
    DebugLog(now, [&] {
      return "QAM_BOT_FIRE bot=" + botName + " hit=" + hit.collider->gameObject()->name() +
             " distance=" + engine::FormatFixed(hit.distance, 1);
    });
    auto* identity = hit.collider->GetComponentInParent<Networking::NetworkPlayerIdentity>();
    if (identity && !identity->IsLocalPlayer() && !engine::IsBlank(identity->PlayerId())) {
      // A remote player is never damaged here: its own client applies what the relay brings.
      if (!NetworkPlayerHit.empty()) NetworkPlayerHit.Raise(this, identity->PlayerId(), weapon->damage, hit.point);
      return;
    }
    auto* damageable = hit.collider->GetComponentInParent<Combat::IDamageable>();
    // Something solid that cannot be damaged stops the bullet, which is how walls shield whoever
    // is behind them.
    if (!damageable) return;
    // Damage and name are copied first, so the log line does not depend on what ApplyDamage does
    // to the victim.
    const float damage = weapon->damage;
    const std::string victim = hit.collider->transform()->root()->gameObject()->name();
    damageable->ApplyDamage(damage, hit.point, hit.normal, gameObject());
    engine::Log::Info("QAM_BOT_DAMAGE bot=" + botName + " amount=" + engine::FormatFloat(damage) +
                      " victim=" + victim);
    return;
  }
  // Reached only when the ray met nothing but the bot's own colliders, or nothing at all.
  DebugLog(now, [&] { return "QAM_BOT_FIRE bot=" + botName + " result=MISS target=" + target->gameObject()->name(); });
}

}  // namespace Zor::Bots
