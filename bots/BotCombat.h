#pragma once
// BotCombat: the modular bot's firing. Each TryAttack is one firing attempt at a target: bursts of burstMin to
// burstMax seconds at the weapon's rate, separated by pauses of burstPauseMin to burstPauseMax seconds (a fresh
// component, or one idle since its last burst, starts with a pause); every shot is a ray from the muzzle towards 1.1 m
// above the target with up to aimErrorDegrees of pitch and yaw error. A hit on a remote networked player is handed to
// NetworkPlayerHit (and nothing else happens to the victim); any other hit damages what it hits. A target that is
// aboard the drop plane, under an active parachute or protected after landing is never fired at, and such attempts
// leave the burst timers alone. Without a weapon at creation it installs a fallback rifle. Only authored bots carry it.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "player/WeaponConfig.h"

namespace Zor::Bots {

class BotDifficultyProfile;  // ConfigureDifficulty's argument only

class BotCombat : public engine::Behaviour {
  ZOR_COMPONENT(BotCombat)
 public:
  using ConfigPtr = std::shared_ptr<const Combat::WeaponConfig>;

  /// Height of the shot origin above the bot without a muzzle, and of the aim point above the target, m.
  static constexpr float kMuzzleHeight = 1.4f;
  static constexpr float kAimHeight = 1.1f;
  /// Least pause divisor: an aggression below this counts as this.
  static constexpr float kMinimumAggression = 0.5f;
  /// The pauses a profile's aggression divides, s.
  static constexpr float kBasePauseMin = 0.2f;
  static constexpr float kBasePauseMax = 0.75f;

  /// The weapon installed when the component is created without one: the "AK-74".
  static std::shared_ptr<Combat::WeaponConfig> BuildFallbackWeapon();

  /// Replaces the weapon (a null config changes nothing).
  void SetWeapon(ConfigPtr config);
  /// Replaces the weapon (unless null) and sets the muzzle and the hit mask.
  void Configure(ConfigPtr config, engine::Transform* muzzleTransform, engine::LayerMask mask);
  /// Nothing without a profile; otherwise the profile's aim error, and pauses of 0.2 / a to 0.75 / a seconds with a
  /// = max(0.5, aggression).
  void ConfigureDifficulty(const BotDifficultyProfile* profile);
  /// One firing attempt at `target` (see the class comment).
  void TryAttack(engine::Transform* target);
  /// Whether the target, or one of its parents, may not be fired at now: aboard the drop plane, under an active
  /// parachute, or (the authored map's player) protected after landing.
  static bool IsProtectedTarget(const engine::Transform& target);

  const ConfigPtr& Weapon() const { return weapon; }

  /// (this component, victim player id, damage, hit point): a hit on a remote networked player, raised instead of
  /// any local damage when somebody listens.
  engine::Event<BotCombat*, std::string, float, engine::Vector3> NetworkPlayerHit;

  void Awake() override;

  // Authored values.
  ConfigPtr weapon;                                              ///< damage, range and roundsPerSecond are read
  engine::Ref<engine::Transform> muzzle;                         ///< shot origin; without it 1.4 m above the bot
  engine::LayerMask hitMask = engine::LayerMask::Everything();   ///< what the shot ray can hit
  float aimErrorDegrees = 2.2f;                                  ///< largest pitch and yaw error (below 0 counts as 0)
  float burstMin = 0.18f;                                        ///< s; a reversed pair is used in order
  float burstMax = 0.65f;
  float burstPauseMin = 0.2f;                                    ///< s; a reversed pair is used in order
  float burstPauseMax = 0.75f;

  ZOR_FIELDS(weapon, muzzle, hitMask, aimErrorDegrees, burstMin, burstMax, burstPauseMin, burstPauseMax)

 private:
  /// The rate-limited log line (at most one a second): `line()` gives its text, and is called only when it is due.
  template <class Line>
  void DebugLog(float now, Line&& line);

  float nextShotTime = 0.0f;  ///< scaled s
  float burstEndsAt = 0.0f;   ///< scaled s
  float nextBurstAt = 0.0f;   ///< scaled s
  float nextDebugAt = 0.0f;   ///< scaled s
};

}  // namespace Zor::Bots
