/*
 * Checks where the weapons hang at the start, after a switch and while nothing changes. The
 * sockets are extra bones on the fixture's rig, and a Step comes before the parent checks because
 * the component does its work in LateUpdate.
 */
#include "presentation/characters/WeaponSocketRig.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::Presentation {
namespace {

class WeaponSocketRigTest : public engine::testing::EngineTest {};

TEST_F(WeaponSocketRigTest, TheActiveWeaponGoesToTheHandAndTheOtherToItsBackSocket) {
  Testing::CharacterOptions o;
  o.gameplay = false;
  auto c = Testing::MakeFixtureCharacter("Player", {}, o);
  auto* hand = Testing::AddBone(c.Bone("RightHand"), "HandSocket", {});
  auto* backA = Testing::AddBone(c.Bone("Chest"), "BackPrimary", {0.0f, 0.0f, -0.15f});
  auto* backB = Testing::AddBone(c.Bone("Chest"), "BackSecondary", {0.1f, 0.0f, -0.15f});
  auto* rig = c.visual->gameObject()->AddComponent<WeaponSocketRig>().get();
  // Awake has already run and found the inventory above the visual. The sockets can still be
  // assigned below, as they are first read in LateUpdate.
  EXPECT_EQ(rig->inventory.get(), c.inventory);
  rig->rightHandSocket = hand;
  rig->backPrimarySocket = backA;
  rig->backSecondarySocket = backB;
  rig->handLocalPosition = {0.01f, 0.02f, 0.03f};
  rig->handLocalEuler = {0.0f, 90.0f, 0.0f};

  Step();
  EXPECT_EQ(c.primary->transform()->parent(), hand);
  EXPECT_EQ(c.primary->transform()->localPosition(), engine::Vector3(0.01f, 0.02f, 0.03f));
  EXPECT_EQ(c.secondary->transform()->parent(), backB);
  // Compares by angle with a tolerance, because rotations built from degrees carry rounding
  // errors.
  EXPECT_LT(
      engine::Quaternion::Angle(c.secondary->transform()->localRotation(), engine::Quaternion::Euler(-5, -22, -38)),
      0.01f);

  c.inventory->SwitchWeapon();
  Step();
  EXPECT_EQ(c.secondary->transform()->parent(), hand);
  EXPECT_EQ(c.primary->transform()->parent(), backA);
  // The primary had the hand offset (0.01, 0.02, 0.03) until the switch, so zero shows that it was
  // reset for the back.
  EXPECT_EQ(c.primary->transform()->localPosition(), engine::Vector3::zero());
  EXPECT_LT(engine::Quaternion::Angle(c.primary->transform()->localRotation(), engine::Quaternion::Euler(8, 18, 42)),
            0.01f);
  EXPECT_TRUE(c.primary->gameObject()->activeSelf());

  // Nothing happens while the active weapon stays the same.
  c.secondary->transform()->SetParent(c.root->transform(), true);
  // Attaching on every frame would pull the secondary back to the hand here, so its unchanged
  // parent shows that the rig acts only on a change.
  Step();
  EXPECT_EQ(c.secondary->transform()->parent(), c.root->transform());
}

}  // namespace
}  // namespace Zor::Presentation
