/*
 * Pins down the damage falloff, the choice of simulated bullets and the fire mode flags of a stats
 * record. Falloff and classes run from tables with a fresh record for each row, so no row depends
 * on another.
 */
#include "player/WeaponConfig.h"

#include <gtest/gtest.h>

#include <vector>

namespace Zor::Combat {
namespace {

// One row: the record's falloff fields, the distance asked for and the damage expected there. The
// name is printed when the row fails.
struct FalloffCase {
  const char* name;
  float damage, minimumDamage, range, start, end;
  float distance;
  float expected;
};

TEST(WeaponConfigTest, EvaluateDamageFollowsTheFalloffTable) {
  // Halfway by default is (112.5 - 45) / 135 = 0.5, so 28 - 0.5 * 11 = 22.5. With range 100 and
  // end 200 the slope ends at 100, so distance 50 gives 20; a slope up to 200 would give 25.
  const std::vector<FalloffCase> cases = {
      {"defaults at the muzzle", 28, 17, 180, 45, 180, 0, 28},
      {"defaults at the start", 28, 17, 180, 45, 180, 45, 28},
      {"defaults halfway", 28, 17, 180, 45, 180, 112.5f, 22.5f},
      {"defaults at the end", 28, 17, 180, 45, 180, 180, 17},
      {"defaults beyond the end", 28, 17, 180, 45, 180, 500, 17},
      {"minimum above damage never raises it", 20, 40, 180, 45, 180, 150, 20},
      {"end beyond range: minimum at range", 30, 10, 100, 0, 200, 100, 10},
      {"end beyond range: halfway to range", 30, 10, 100, 0, 200, 50, 20},
      {"end before start: full up to the start", 30, 10, 180, 50, 20, 50, 30},
      {"end before start: linear over 0.01 m", 30, 10, 180, 50, 20, 50.005f, 20},
      {"end before start: minimum beyond", 30, 10, 180, 50, 20, 50.02f, 10},
      {"end equal to start", 30, 10, 180, 50, 50, 51, 10},
  };
  for (const FalloffCase& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponConfig config;
    config.damage = c.damage;
    config.minimumDamage = c.minimumDamage;
    config.range = c.range;
    config.damageFalloffStart = c.start;
    config.damageFalloffEnd = c.end;
    // Floats near 50 lie about 0.000004 apart, which on the 0.01 m slope can shift the damage by a
    // few thousandths; the tolerance leaves room for that.
    EXPECT_NEAR(config.EvaluateDamage(c.distance), c.expected, 0.01f);
  }
}

TEST(WeaponConfigTest, BallisticsAreForcedOrByClass) {
  // Lists all seven classes; a new class needs its own row here.
  const std::vector<std::pair<WeaponClass, bool>> classes = {
      {WeaponClass::Assault, false}, {WeaponClass::SMG, false},   {WeaponClass::Marksman, true},
      {WeaponClass::Shotgun, false}, {WeaponClass::Sniper, true}, {WeaponClass::LMG, false},
      {WeaponClass::Pistol, false}};
  for (const auto& [weaponClass, ballistic] : classes) {
    WeaponConfig config;
    config.weaponClass = weaponClass;
    EXPECT_EQ(config.UsesProjectileBallistics(), ballistic) << static_cast<int>(weaponClass);
    // Forcing is tried on each class, so it must also leave the two ballistic ones true.
    config.forceProjectileBallistics = true;
    EXPECT_TRUE(config.UsesProjectileBallistics());
  }
}

TEST(WeaponConfigTest, SupportsReadsTheModeFlagsAndRefusesUnknownValues) {
  WeaponConfig config;
  // These three rely on the default flags: semi and auto on, burst off.
  EXPECT_TRUE(config.Supports(WeaponFireMode::Semi));
  EXPECT_FALSE(config.Supports(WeaponFireMode::Burst));
  EXPECT_TRUE(config.Supports(WeaponFireMode::Auto));
  // Flipping two flags in opposite directions shows that each mode reads its own flag.
  config.supportsSemi = false;
  config.supportsBurst = true;
  EXPECT_FALSE(config.Supports(WeaponFireMode::Semi));
  EXPECT_TRUE(config.Supports(WeaponFireMode::Burst));
  // The nearest values on either side of the valid 0 to 2.
  EXPECT_FALSE(config.Supports(static_cast<WeaponFireMode>(3)));
  EXPECT_FALSE(config.Supports(static_cast<WeaponFireMode>(-1)));
}

}  // namespace
}  // namespace Zor::Combat
