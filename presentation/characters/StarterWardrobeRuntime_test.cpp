/*
 * Sends loadouts through the preference store and back, covering an empty store, a simulated
 * restart and a call without a loadout.
 */
#include "presentation/characters/StarterWardrobeRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

class StarterWardrobeRuntimeTest : public engine::testing::EngineTest {};

TEST_F(StarterWardrobeRuntimeTest, AnEmptyDeviceLoadsTheSixDefaults) {
  // Holds only while the store has none of the wardrobe keys, so that each slot takes its default.
  EXPECT_EQ(StarterWardrobeRuntime::LoadLocal(), CosmeticLoadout{});
}

TEST_F(StarterWardrobeRuntimeTest, SavedLoadoutSurvivesARestartWithNoneAsDefaultAndEmptyKept) {
  const std::string file = dataPath() + "/prefs.json";
  engine::PlayerPrefs::UseFile(file);
  CosmeticLoadout loadout;
  loadout.headItemId = "head_night";
  // The next fields cover no value, an empty text and an id the catalog lacks; the torso is left
  // alone to show that an untouched default survives too.
  loadout.faceItemId = std::nullopt;
  loadout.legsItemId = std::string();
  loadout.parachuteItemId = "not_in_any_catalog";
  StarterWardrobeRuntime::SaveLocal(loadout);
  EXPECT_FALSE(engine::PlayerPrefs::IsDirty()) << "saved to storage at once";
  // None is stored as the default id, which is why the loaded face below is "face_none" and not
  // nullopt.
  EXPECT_EQ(engine::PlayerPrefs::GetString("zor.wardrobe.face"), "face_none");

  engine::PlayerPrefs::UseFile(file);  // a new launch reads the file
  const CosmeticLoadout loaded = StarterWardrobeRuntime::LoadLocal();
  EXPECT_EQ(loaded.headItemId, std::optional<std::string>("head_night"));
  EXPECT_EQ(loaded.faceItemId, std::optional<std::string>("face_none"));
  EXPECT_EQ(loaded.legsItemId, std::optional<std::string>(""));
  EXPECT_EQ(loaded.torsoItemId, std::optional<std::string>("torso_default"));
  EXPECT_EQ(loaded.parachuteItemId, std::optional<std::string>("not_in_any_catalog"));
}

TEST_F(StarterWardrobeRuntimeTest, SavingNoLoadoutWritesNothing) {
  StarterWardrobeRuntime::SaveLocal(std::nullopt);
  // The head key is the first one the loop would write, so its absence together with a store that
  // is not dirty shows that SaveLocal returned early.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("zor.wardrobe.head"));
  EXPECT_FALSE(engine::PlayerPrefs::IsDirty());
}

}  // namespace
}  // namespace Zor::Presentation
