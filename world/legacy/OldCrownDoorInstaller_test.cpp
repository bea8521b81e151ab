/*
 * Checks when the door installer acts, what it hangs in each house and when it leaves the scene
 * alone. The tests build the houses themselves with BuildIfNeeded, then let the installer's
 * routine run or call InstallDoors directly. Pivots are counted by name, since that name is also
 * what the installer looks for before adding a door.
 */
#include "world/legacy/OldCrownDoorInstaller.h"

#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "world/LightweightDoor.h"
#include "world/legacy/OldCrownInteriorPrototype.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuilderTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Testing::CountNamed;
using Testing::FirstNamed;

class OldCrownDoorInstallerTest : public Testing::LegacyBuilderTest {
 protected:
  // Sets the count but does not build, so a test can also look at a builder that has no houses
  // yet.
  OldCrownInteriorPrototype* MakeInteriors(int count) {
    auto* interiors = GameObject::Create("OldCrown_Interiors")->AddComponent<OldCrownInteriorPrototype>().get();
    interiors->buildingCount = count;
    return interiors;
  }
};

TEST_F(OldCrownDoorInstallerTest, OneDoorPerHouseAFrameAfterStartAndNeverTwice) {
  OldCrownInteriorPrototype* interiors = MakeInteriors(4);
  interiors->BuildIfNeeded();
  GameObject* root = FirstNamed(interiors->gameObject(), "GeneratedInteriors");
  auto* installer = GameObject::Create("OldCrown_Doors")->AddComponent<OldCrownDoorInstaller>().get();

  Step();  // Start: the routine waits for the next frame
  EXPECT_EQ(CountNamed(root, "EntryDoorPivot"), 0);
  // The second step resumes the routine after its one-frame wait, and the doors appear now.
  Step();
  EXPECT_EQ(CountNamed(root, "EntryDoorPivot"), 4);
  for (engine::Transform* house : root->transform()->children()) {
    SCOPED_TRACE(house->gameObject()->name());
    GameObject* pivot = FirstNamed(house->gameObject(), "EntryDoorPivot");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->transform()->parent(), house);
    EXPECT_EQ(pivot->transform()->localPosition(), Vector3(-0.675f, 0.0f, 3.08f));
    EXPECT_NE(pivot->GetComponent<LightweightDoor>(), nullptr);
    GameObject* door = FirstNamed(pivot, "EntryDoor");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->transform()->localPosition(), Vector3(0.675f, 1.15f, 0.0f));
    EXPECT_EQ(door->transform()->localScale(), Vector3(1.3f, 2.3f, 0.1f));
    EXPECT_NE(door->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(door->GetComponent<engine::Renderer>()->sharedMaterial()->color(), engine::Color(0.29f, 0.18f, 0.10f));
    // The 1.3 m door fits the ground floor's 1.35 m opening, hinged at its left edge.
    EXPECT_LT(door->transform()->localScale().x,
              FirstNamed(house->gameObject(), "FrontLintel")->transform()->localScale().x);
  }

  // A direct call finds a pivot in each of the four houses and skips them all, so both counts stay
  // at 4.
  installer->InstallDoors();
  RunFor(0.5);
  EXPECT_EQ(CountNamed(root, "EntryDoorPivot"), 4);
  EXPECT_EQ(CountNamed(root, "EntryDoor"), 4);

  // The door turns about the pivot when toggled.
  auto* door = FirstNamed(root, "EntryDoorPivot")->GetComponent<LightweightDoor>();
  door->Toggle();
  RunFor(1.0);
  // The angle is measured from the closed pose, the identity rotation. One second is enough for
  // the door to come within half a degree of its 95 degree opening.
  EXPECT_NEAR(engine::Quaternion::Angle(door->transform()->localRotation(), engine::Quaternion::identity()), 95.0f,
              0.5f);
}

TEST_F(OldCrownDoorInstallerTest, NothingToDoWithoutABuiltInteriorsBuilder) {
  auto* installer = GameObject::Create("OldCrown_Doors")->AddComponent<OldCrownDoorInstaller>().get();
  RunFor(0.1);  // no interiors builder at all
  OldCrownInteriorPrototype* interiors = MakeInteriors(3);
  // The builder exists but has no generated root, so the installer returns before making anything.
  installer->InstallDoors();  // not built yet
  EXPECT_EQ(CountNamed(interiors->gameObject(), "EntryDoorPivot"), 0);
  EXPECT_EQ(interiors->transform()->childCount(), 0);

  // Only the first interiors builder of the scene is served.
  interiors->BuildIfNeeded();
  OldCrownInteriorPrototype* second = MakeInteriors(2);
  second->BuildIfNeeded();
  // The builders have 3 and 2 houses, so the counts below show which of them was served.
  installer->InstallDoors();
  EXPECT_EQ(CountNamed(interiors->gameObject(), "EntryDoorPivot"), 3);
  EXPECT_EQ(CountNamed(second->gameObject(), "EntryDoorPivot"), 0);
}

}  // namespace
}  // namespace Zor::World
