/*
 * Pins the default values, then runs Validate over a table of valid and conflicting settings. Each
 * row gets a fresh object, so no correction carries over to the next.
 */
#include "match/BattleRoyaleSettings.h"

#include <gtest/gtest.h>

namespace Zor::Core {
namespace {

TEST(BattleRoyaleSettingsTest, DefaultsAndValidationKeepHumansWithinTheMatchAndTheFinalZoneWithinTheFirst) {
  BattleRoyaleSettings defaults;
  EXPECT_EQ(defaults.name(), "BattleRoyaleSettings");
  EXPECT_EQ(defaults.maxPlayers, 32);
  EXPECT_EQ(defaults.minHumanPlayers, 8);
  EXPECT_TRUE(defaults.fillWithBots);
  EXPECT_EQ(defaults.preMatchCountdownSeconds, 20.0f);
  EXPECT_EQ(defaults.initialZoneRadius, 1200.0f);
  EXPECT_EQ(defaults.finalZoneRadius, 20.0f);
  EXPECT_EQ(defaults.zonePhases, 7);
  EXPECT_EQ(defaults.firstZoneDelaySeconds, 120.0f);
  EXPECT_EQ(defaults.maxHealth, 100.0f);
  EXPECT_EQ(defaults.maxArmor, 100.0f);
  EXPECT_EQ(defaults.backpackSlots, 20);
  EXPECT_EQ(defaults.squadSize, 4);
  EXPECT_TRUE(defaults.androidEnabled && defaults.iosEnabled && defaults.windowsEnabled);

  // The first four fields are the input and the last two are what Validate should leave in
  // minHumanPlayers and finalZoneRadius.
  struct Case {
    int maxPlayers, minHumans;
    float initial, final;
    int expectedHumans;
    float expectedFinal;
  } cases[] = {
      {32, 8, 1200, 20, 8, 20},      // valid: unchanged
      {32, 40, 1200, 20, 32, 20},    // more humans than players
      {32, -3, 1200, 20, 0, 20},     // negative humans
      {16, 16, 300, 300, 16, 300},   // equal is fine
      {16, 4, 100, 250, 4, 100},     // the final circle larger than the first
      {-5, 4, 100, 50, 0, 50},       // a player count below every minimum leaves no humans
  };
  for (const Case& c : cases) {
    BattleRoyaleSettings s;
    s.maxPlayers = c.maxPlayers;
    s.minHumanPlayers = c.minHumans;
    s.initialZoneRadius = c.initial;
    s.finalZoneRadius = c.final;
    // With 32 players and 40 humans, the smaller value 32 is kept. With -5 players and 4 humans,
    // the smaller value is -5, which is then raised to 0.
    s.Validate();
    EXPECT_EQ(s.minHumanPlayers, c.expectedHumans) << c.maxPlayers << " " << c.minHumans;
    EXPECT_EQ(s.finalZoneRadius, c.expectedFinal) << c.initial << " " << c.final;
    // The two limits must stay as entered, even when negative: validation adjusts the dependent
    // value, not its bound.
    EXPECT_EQ(s.maxPlayers, c.maxPlayers);
    EXPECT_EQ(s.initialZoneRadius, c.initial);
  }
}

}  // namespace
}  // namespace Zor::Core
