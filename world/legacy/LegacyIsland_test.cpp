// The whole legacy island from the fixture: every host builds under its legacy root name, a second round of builds
// and the components' own starts add nothing, and the physics world takes the island; in "Match" the library-model
// authority's purge stops the listed builders before they start, while Lantern Coast still builds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "content/LootContent.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"
#include "world/SwimVolume.h"
#include "world/legacy/OldCrownInteriorPrototype.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuilderTest.h"
#include "world/legacy/testing/LegacyIslandFixture.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using Testing::CountNamed;
using Testing::FirstNamed;
using Testing::LegacyIslandFixture;

// Adds an object count to the shared builder test base, so a test can show that a later step
// created nothing.
class LegacyIslandTest : public Testing::LegacyBuilderTest {
 protected:
  // Counts transforms, inactive ones included, as a measure of objects. The hosts have no parents,
  // which the first test checks, so no subtree is counted twice.
  static int CountObjects(const LegacyIslandFixture& island) {
    int count = 0;
    for (GameObject* host : island.hosts()) {
      count += static_cast<int>(host->GetComponentsInChildren<engine::Transform>(true).size());
    }
    return count;
  }
};

// Builds everything by explicit calls, checks exact counts, then takes the total as a baseline and
// lets the components start.
TEST_F(LegacyIslandTest, EveryHostBuildsUnderItsLegacyRootNameOnce) {
  Content::RegisterLootContent();  // the loot crate and the mobile-safe shaders
  LegacyIslandFixture::RegisterModelStandIns();
  LegacyIslandFixture island;
  ASSERT_EQ(island.hosts().size(), 16u);
  std::set<std::string> names;
  for (GameObject* host : island.hosts()) {
    EXPECT_EQ(host->transform()->parent(), nullptr);
    names.insert(host->name());
  }
  // The set drops duplicates, so 16 names from 16 hosts means that each name is unique. The
  // lookups by host name below depend on that.
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(names.count("CindrelRuntimeWorld"), 1u);

  island.BuildAll();
  const std::pair<const char*, const char*> roots[] = {
      {"OldCrown_Interiors", "GeneratedInteriors"},        {"CopperPort_Prototype", "GeneratedCopperPort"},
      {"Dryfield_Prototype", "GeneratedDryfield"},         {"WhiteQuarry_Prototype", "GeneratedWhiteQuarry"},
      {"RedlineAirstrip_Prototype", "GeneratedRedline"},   {"Saltworks_Prototype", "GeneratedSaltworks"},
      {"LanternCoast_Prototype", "GeneratedLanternCoast"}, {"OldCrown_CopperPort_Road", "GeneratedRoad"},
      {"Dryfield_Road_Links", "GeneratedDryfieldRoads"},   {"CindrelIsland_Polish", "GeneratedIslandPolish"},
      {"CindrelRuntimeWorld", "GeneratedOldCrown"},
  };
  // Exactly one root per host: 0 would mean that the builder did not run, 2 that its guard failed.
  for (const auto& [host, root] : roots) EXPECT_EQ(CountNamed(island.Host(host), root), 1) << host;
  EXPECT_EQ(CountNamed(island.Host("WhiteQuarry_Road_Links"), "QuarryRoad"), 12);
  EXPECT_EQ(CountNamed(island.Host("RedlineAirstrip_Road_Links"), "AirstripRoad"), 13);
  EXPECT_EQ(CountNamed(island.Host("Saltworks_Road_Links"), "SaltworksRoad"), 11);
  // This link has no root to guard it and adds 11 segments per call, so 11 also shows that it was
  // laid once; a second call would give 22.
  EXPECT_EQ(CountNamed(island.Host("LanternCoast_Road_Links"), "CoastRoad"), 11);
  EXPECT_EQ(CountNamed(island.Host("OldCrown_Interiors"), "EntryDoorPivot"), 10);
  EXPECT_EQ(CountNamed(island.Host("RedlineAirstrip_Prototype"), "QAM_Hangar_Authored"), 3);
  // The door pivots are counted under the interiors above, while the host of the door installer
  // itself stays empty.
  EXPECT_EQ(island.Host("OldCrown_Doors")->transform()->childCount(), 0);

  // The components' own starts (the three points of interest, the door installer) add nothing.
  const int objects = CountObjects(island);
  // The baseline is taken before any time passes, so whatever the starts add within these 0.2 s
  // would change the total.
  RunFor(0.2);
  EXPECT_EQ(CountObjects(island), objects);
  EXPECT_EQ(CountNamed(island.Host("OldCrown_Interiors"), "EntryDoorPivot"), 10);
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0);
  EXPECT_EQ(log().Count(engine::LogType::Error), 0);
  EXPECT_EQ(log().Count(engine::LogType::Exception), 0);

  // A ground ray lands on the built island.
  engine::RaycastHit hit;
  // The ray starts at height 50 and reaches down to -50. It must meet the runway first, so nothing
  // else may cover it at this point.
  ASSERT_TRUE(engine::Physics::Raycast({200.0f, 50.0f, -121.0f}, engine::Vector3::down(), hit, 100.0f));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Runway");
}

// Here BuildAll is not called, which separates the builders that act on their own start from those
// that wait for a call.
TEST_F(LegacyIslandTest, StartsAloneBuildTheThreePointsOfInterestAndHangTheDoors) {
  LegacyIslandFixture island;
  // The interiors are built by hand before the first step, so that the installer has entries to
  // hang its doors on.
  island.interiors->BuildIfNeeded();
  Step();
  for (const char* root : {"GeneratedCopperPort", "GeneratedDryfield", "GeneratedLanternCoast"}) {
    EXPECT_NE(engine::GameObject::Find(root), nullptr) << root;
  }
  EXPECT_EQ(engine::GameObject::Find("GeneratedRedline"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("GeneratedIslandPolish"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("GeneratedOldCrown"), nullptr);
  // The doors come one step later than the three roots: no pivots after the first step, ten after
  // the second.
  EXPECT_EQ(CountNamed(island.Host("OldCrown_Interiors"), "EntryDoorPivot"), 0);
  Step();
  EXPECT_EQ(CountNamed(island.Host("OldCrown_Interiors"), "EntryDoorPivot"), 10);
}

TEST_F(LegacyIslandTest, InMatchThePurgeStopsEveryListedBuilderBeforeItStartsAndLanternCoastStillBuilds) {
  using Authority = Presentation::QamLibraryOnlyWorldRuntime;
  Content::RegisterLootContent();
  LegacyIslandFixture::RegisterModelStandIns();
  std::unique_ptr<LegacyIslandFixture> island;
  // The authority is set up before the scene is registered and loaded, so that it is in place when
  // the builders appear.
  Authority::Bootstrap();
  // The scene callback fills the pointer by reference, so the test keeps the island and can
  // inspect it after the load.
  engine::SceneManager::RegisterScene("Match", [&island] { island = std::make_unique<LegacyIslandFixture>(); });
  engine::SceneManager::LoadScene("Match");
  RunFor(1.5);
  ASSERT_NE(island, nullptr);
  int purged = 0;
  for (GameObject* host : island->hosts()) {
    for (engine::Component* c : host->components()) {
      auto* builder = dynamic_cast<engine::Behaviour*>(c);
      // Components that are not behaviours are passed over, as the check below needs their enabled
      // flag.
      if (!builder) continue;
      const bool listed = Authority::IsProceduralVisualType(c->TypeName());
      // Checks both directions: a listed builder must be off, and an unlisted one must still be
      // on.
      EXPECT_EQ(builder->enabled(), !listed) << c->TypeName();
      if (listed) ++purged;
    }
  }
  // The exact total keeps the loop honest: if the list matched nothing, all builders would stay
  // enabled and every check above would pass.
  EXPECT_EQ(purged, 15);
  for (const char* root : {"GeneratedCopperPort", "GeneratedDryfield", "GeneratedInteriors", "GeneratedRedline",
                           "GeneratedOldCrown", "GeneratedIslandPolish"}) {
    // Copper Port and Dryfield are the telling cases. They build in Start, so their missing roots
    // show that the purge came first.
    EXPECT_EQ(engine::GameObject::Find(root), nullptr) << root;
  }
  EXPECT_EQ(CountNamed(island->Host("OldCrown_Interiors"), "EntryDoorPivot"), 0);
  EXPECT_NE(engine::GameObject::Find("GeneratedLanternCoast"), nullptr);
  GameObject* water = FirstNamed(island->Host("LanternCoast_Prototype"), "CoastWater");
  ASSERT_NE(water, nullptr);
  // The purge must leave the swim volume working too, not just the visible water.
  EXPECT_TRUE(water->GetComponent<SwimVolume>()->isActiveAndEnabled());
}

}  // namespace
}  // namespace Zor::World
