/*
 * Compares the built weapon records field by field with a table written out by hand, so a changed
 * number fails under the name of its weapon. Values that the builders leave to the defaults are
 * checked too, which makes a changed default fail here as well. A second test covers loadouts out
 * of range and the separateness of records.
 */
#include "player/StockWeaponConfigs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Zor::Combat {
namespace {

// One expected weapon, filled by position. The members must stay in the order of the rows below:
// two swapped floats would still compile and compare the wrong fields.
struct StockRow {
  std::shared_ptr<WeaponConfig> config;
  const char* weaponId;
  const char* displayName;
  WeaponClass weaponClass;
  AmmoClass ammoClass;
  // Here start and end are the falloff distances.
  float damage, minimumDamage, range, start, end, velocity, rps;
  int magazine;
  float reload;
  WeaponFireMode mode;
  bool burst, autoFire;
  // Two of these columns also hold defaults: growth is 0.045 for the submachine gun and adsMove is
  // 0.72 for all but the machine gun, as their builders assign neither.
  float spread, ads, vertical, horizontal, growth, adsMove, adsFov;
};

TEST(StockWeaponConfigsTest, TheFourStockWeapons) {
  const std::vector<StockRow> rows = {
      {StockWeaponConfigs::BuildPrimary(0),
       "runtime_rifle",
       "Assault Rifle",
       WeaponClass::Assault,
       AmmoClass::Medium,
       29,
       18,
       190,
       50,
       180,
       760,
       9.2f,
       30,
       2,
       WeaponFireMode::Auto,
       true,
       true,
       0.72f,
       0.46f,
       1.22f,
       0.43f,
       0.043f,
       0.72f,
       48},
      {StockWeaponConfigs::BuildPrimary(1),
       "runtime_rifle",
       "Scout DMR",
       WeaponClass::Marksman,
       AmmoClass::Heavy,
       43,
       30,
       310,
       90,
       300,
       880,
       4.6f,
       20,
       1.9f,
       WeaponFireMode::Semi,
       false,
       false,
       0.26f,
       0.32f,
       1.75f,
       0.52f,
       0.035f,
       0.72f,
       44},
      {StockWeaponConfigs::BuildPrimary(2),
       "runtime_rifle",
       "Heavy LMG",
       WeaponClass::LMG,
       AmmoClass::Heavy,
       32,
       20,
       205,
       55,
       195,
       690,
       8,
       48,
       2.65f,
       WeaponFireMode::Auto,
       false,
       true,
       0.96f,
       0.48f,
       1.48f,
       0.68f,
       0.055f,
       0.62f,
       48},
      {StockWeaponConfigs::BuildSecondary(),
       "runtime_smg",
       "Viper SMG",
       WeaponClass::SMG,
       AmmoClass::Light,
       19,
       12,
       105,
       28,
       100,
       430,
       13,
       32,
       1.55f,
       WeaponFireMode::Auto,
       false,
       true,
       1.18f,
       0.52f,
       0.82f,
       0.6f,
       0.045f,
       0.72f,
       50},
  };
  for (const StockRow& r : rows) {
    // Adds the weapon's name to a failure, since the same checks run for all rows.
    SCOPED_TRACE(r.displayName);
    const WeaponConfig& c = *r.config;
    EXPECT_EQ(c.weaponId, r.weaponId);
    EXPECT_EQ(c.displayName, r.displayName);
    EXPECT_EQ(c.weaponClass, r.weaponClass);
    EXPECT_EQ(c.ammoClass, r.ammoClass);
    EXPECT_FLOAT_EQ(c.damage, r.damage);
    EXPECT_FLOAT_EQ(c.minimumDamage, r.minimumDamage);
    EXPECT_FLOAT_EQ(c.range, r.range);
    EXPECT_FLOAT_EQ(c.damageFalloffStart, r.start);
    EXPECT_FLOAT_EQ(c.damageFalloffEnd, r.end);
    EXPECT_FLOAT_EQ(c.bulletVelocity, r.velocity);
    // Compared with constants because all four guns agree; the primaries assign this and the drag,
    // the submachine gun inherits them.
    EXPECT_FLOAT_EQ(c.bulletGravityScale, 1.0f);
    EXPECT_FLOAT_EQ(c.bulletDrag, 0.012f);
    EXPECT_TRUE(c.forceProjectileBallistics);
    // Checks the answer of the query as well as the flag.
    EXPECT_TRUE(c.UsesProjectileBallistics());
    EXPECT_FLOAT_EQ(c.roundsPerSecond, r.rps);
    EXPECT_EQ(c.magazineSize, r.magazine);
    EXPECT_FLOAT_EQ(c.reloadSeconds, r.reload);
    EXPECT_EQ(c.defaultFireMode, r.mode);
    EXPECT_TRUE(c.supportsSemi);
    EXPECT_EQ(c.supportsBurst, r.burst);
    EXPECT_EQ(c.supportsAuto, r.autoFire);
    EXPECT_FLOAT_EQ(c.spreadDegrees, r.spread);
    EXPECT_FLOAT_EQ(c.adsSpreadMultiplier, r.ads);
    EXPECT_FLOAT_EQ(c.verticalRecoil, r.vertical);
    EXPECT_FLOAT_EQ(c.horizontalRecoil, r.horizontal);
    EXPECT_FLOAT_EQ(c.recoilGrowthPerShot, r.growth);
    EXPECT_FLOAT_EQ(c.adsMoveMultiplier, r.adsMove);
    EXPECT_FLOAT_EQ(c.adsFov, r.adsFov);
    // Untouched defaults.
    EXPECT_EQ(c.burstCount, 3);
    EXPECT_FLOAT_EQ(c.maxRecoilGrowth, 1.38f);
    EXPECT_TRUE(c.supportsOptic && c.supportsMuzzle && c.supportsMagazine && c.supportsGrip);
  }
}

TEST(StockWeaponConfigsTest, LoadoutIsClampedAndEveryCallBuildsANewRecord) {
  // -4 is clamped to 0 and 9 to 2, the two ends of the loadout range.
  EXPECT_EQ(StockWeaponConfigs::BuildPrimary(-4)->weaponClass, WeaponClass::Assault);
  EXPECT_EQ(StockWeaponConfigs::BuildPrimary(9)->weaponClass, WeaponClass::LMG);
  // Compares addresses, not contents. Both temporaries live until the end of the statement, so the
  // second record can't reuse the first one's memory and look equal.
  EXPECT_NE(StockWeaponConfigs::BuildPrimary(0), StockWeaponConfigs::BuildPrimary(0));
  EXPECT_NE(StockWeaponConfigs::BuildSecondary(), StockWeaponConfigs::BuildSecondary());
}

}  // namespace
}  // namespace Zor::Combat
