/*
 * Builds fixture characters, puts followers on their weapons, steps the engine and compares each
 * model's world pose with one worked out directly from the bones. The follower places models in
 * its late update, so a test changes the scene first, calls Step, and then reads bones, aim state
 * and recoil together. Fixed cases cover scale by class, hand and back poses, recoil limits and
 * bone lookup. Seeded random runs cover the kept tilt and the kept placement, where a stale value
 * would show up as a difference from the plain calculation.
 */
#include "presentation/characters/QamWeaponHandFollower.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/testing/EngineTest.h"
#include "player/WeaponConfig.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Quaternion;
using engine::Vector3;
using Presentation::Testing::CharacterOptions;
using Presentation::Testing::FixtureCharacter;
using Presentation::Testing::MakeFixtureCharacter;

// Bounds the length of the difference, so the 1e-4 tolerance covers all three axes together and
// not each one by itself.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR((a - b).magnitude(), 0.0f, 1e-4f) << what;
}
// Compares the turn between the two rotations and not their components, so small rounding
// differences pass.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, const char* what) {
  EXPECT_LT(Quaternion::Angle(a, b), 0.05f) << what;
}

// Where the plain placement puts a weapon's model, worked out from the bones as they stand now.
void PlainPlacement(QamWeaponHandFollower* f, const Combat::HitscanWeapon* primaryWeapon, engine::Transform* hand,
                    engine::Transform* chest, Vector3& position, Quaternion& rotation) {
  // Reads the follower's recoil as it stands after the frame. It has to be called after Step and
  // before any further shot, or the values would not be those the model was placed with.
  if (f->IsActiveWeapon()) {
    // Aiming lets 82% of the recoil through. A full kick of 0.066 then counts as 0.054, leaving
    // the model 0.056 along the hand's forward axis, against 0.044 from the hip.
    const float share = f->Weapon()->IsAiming() ? 0.82f : 1.0f;
    const Quaternion r = hand->rotation();
    position = hand->position() + r * Vector3::right() * 0.025f +
               r * Vector3::forward() * (0.11f - share * f->RecoilKick()) - r * Vector3::up() * 0.01f;
    // Recoil lowers the pitch from its rest value of 2: the full 6 degrees give -4 from the hip
    // and 2 - 4.92 = -2.92 when aiming. Yaw is added to 88 with its sign.
    rotation = r * Quaternion::Euler(2.0f - share * f->RecoilPitch(), 88.0f + share * f->RecoilYaw(), -4.0f);
  } else {
    // The side depends on which weapon this is, not on which is active, so the two weapons have
    // mirrored places that cannot swap.
    const bool primary = f->Weapon() == primaryWeapon;
    const Quaternion r = chest->rotation();
    position = chest->position() - r * Vector3::forward() * 0.13f + r * Vector3::right() * (primary ? -0.14f : 0.14f) +
               r * Vector3::up() * 0.02f;
    rotation = r * (primary ? Quaternion::Euler(8.0f, 18.0f, 42.0f) : Quaternion::Euler(-6.0f, -20.0f, -38.0f));
  }
}

class QamWeaponHandFollowerTest : public engine::testing::EngineTest {
 protected:
  // Each character built in these tests starts from these options; the fallback test changes its
  // copy to drop the humanoid avatar.
  static CharacterOptions Options() {
    CharacterOptions o;
    o.gameplay = false;
    o.local = true;
    return o;
  }
  // Configure resolves at once, so the model and bones can be read before the first Step. Names
  // and rotations that lookup should see must therefore be set before this call.
  QamWeaponHandFollower* Follow(Combat::HitscanWeapon* weapon) {
    auto* follower = weapon->gameObject()->AddComponent<QamWeaponHandFollower>().get();
    follower->Configure(weapon);
    return follower;
  }
  /// A node carrying one box renderer of `size` (local scale `scale` on the node).
  static engine::Transform* Model(const Vector3& size, float scale = 1.0f) {
    // The scale sits on the node and the size on its child, so the renderer spans size times scale
    // while the node's own scale can be checked separately.
    auto* node = engine::GameObject::Create("Model");
    node->transform()->SetLocalScale({scale, scale, scale});
    auto* box = engine::GameObject::Create("Box", node->transform());
    box->transform()->SetLocalScale(size);
    engine::RenderPrimitives::AddRenderer(box, engine::PrimitiveType::Cube);
    return node->transform();
  }
};

TEST_F(QamWeaponHandFollowerTest, ModelsAreScaledToTheLengthOfTheirClass) {
  struct Case {
    Combat::WeaponClass weaponClass;
    float span;  // metres of the model's longest side at scale 1
    float nodeScale;
    float expected;
  };
  using W = Combat::WeaponClass;
  // The rows cover a plain quotient, both ends of the 0.03 to 2 clamp, and a node that already has
  // a scale. That last one matters because the measured span includes the present scale, which has
  // to be multiplied back in.
  const Case cases[] = {
      {W::Sniper, 0.55f, 1.0f, 2.0f},    // 1.1 / 0.55
      {W::Pistol, 0.05f, 1.0f, 2.0f},    // 0.82 / 0.05 = 16.4, clamped
      {W::Assault, 1.8f, 1.0f, 0.5f},    // 0.9 / 1.8
      {W::SMG, 1.44f, 0.5f, 0.5f},       // 1.44 m at node scale 0.5 spans 0.72 m: 0.72 x 0.5 / 0.72
      {W::Marksman, 10.2f, 1.0f, 0.1f},  // 1.02 / 10.2
      {W::LMG, 98.0f, 1.0f, 0.03f},      // 0.98 / 98 = 0.01, clamped
      {W::Shotgun, 0.82f, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    Combat::WeaponConfig config;
    config.weaponClass = k.weaponClass;
    engine::Transform* node = Model({0.05f, 0.1f, k.span}, k.nodeScale);
    EXPECT_NEAR(QamWeaponHandFollower::CalculateVisualScale(node, QamWeaponHandFollower::TargetWeaponLength(&config)),
                k.expected, 1e-4f)
        << static_cast<int>(k.weaponClass);
  }
  EXPECT_FLOAT_EQ(QamWeaponHandFollower::TargetWeaponLength(nullptr), 0.9f);
  EXPECT_FLOAT_EQ(QamWeaponHandFollower::CalculateVisualScale(nullptr, 0.9f), 0.21f);
  auto* bare = engine::GameObject::Create("Bare")->transform();
  // The three axes differ so that the result shows x is the one read: 5 is clamped to 2, and y or
  // z would have given 1.
  bare->SetLocalScale({5.0f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(QamWeaponHandFollower::CalculateVisualScale(bare, 0.9f), 2.0f) << "no renderers: own scale, clamped";
  // Within the clamp the node's scale comes back unchanged, and the requested 0.9 has no effect
  // because there is nothing to measure.
  bare->SetLocalScale({0.4f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(QamWeaponHandFollower::CalculateVisualScale(bare, 0.9f), 0.4f);
  EXPECT_FLOAT_EQ(QamWeaponHandFollower::CalculateVisualScale(Model({0.0f, 0.0f, 0.0f}), 0.9f), 0.21f)
      << "a degenerate box";
}

TEST_F(QamWeaponHandFollowerTest, TheActiveWeaponSitsInTheHandAndTheOtherOnTheBack) {
  auto c = MakeFixtureCharacter("Player", {}, Options());
  auto* rifle = Follow(c.primary);
  auto* smg = Follow(c.secondary);
  // Turned after the followers were configured, so the next placement must use the bones' current
  // axes. An offset taken along world axes would miss by far more than the tolerance.
  c.visual->SetLocalRotation(Quaternion::Euler(0, 35, 0));  // axes that are not the world's
  Step();
  ASSERT_TRUE(rifle->HasResolvedHand());
  engine::Transform* hand = c.Bone("RightHand");
  engine::Transform* chest = c.Bone("Chest");
  EXPECT_EQ(rifle->RightHand(), hand);
  EXPECT_EQ(rifle->BackBone(), chest);

  // No shot has been raised and nobody aims, so the recoil terms vanish and the rest offsets can
  // be written as plain numbers.
  auto expectHand = [&](QamWeaponHandFollower* f) {
    ExpectNear(f->Visual()->position(),
               hand->position() + hand->right() * 0.025f + hand->forward() * 0.11f - hand->up() * 0.01f, "hand");
    ExpectSameRotation(f->Visual()->rotation(), hand->rotation() * Quaternion::Euler(2, 88, -4), "hand rotation");
  };
  auto expectBack = [&](QamWeaponHandFollower* f, float side, const Vector3& euler) {
    ExpectNear(f->Visual()->position(),
               chest->position() - chest->forward() * 0.13f + chest->right() * side + chest->up() * 0.02f, "back");
    ExpectSameRotation(f->Visual()->rotation(), chest->rotation() * Quaternion::Euler(euler), "back rotation");
  };
  EXPECT_TRUE(rifle->IsActiveWeapon());
  expectHand(rifle);
  expectBack(smg, 0.14f, {-6, -20, -38});
  EXPECT_FLOAT_EQ(rifle->Visual()->localScale().x, rifle->FittedScale());
  // An assault rifle is fitted to 0.9 m, so the expected scale is 0.9 / 0.8 = 1.125.
  EXPECT_NEAR(rifle->FittedScale(), 0.9f / 0.8f, 1e-4f) << "the fixture rifle spans 0.8 m";

  // Neither follower is told of the switch. Each asks the inventory again during the next late
  // update, which is why a Step is needed before the poses swap.
  c.inventory->SwitchWeapon();
  Step();
  expectHand(smg);
  expectBack(rifle, -0.14f, {8, 18, 42});
}

TEST_F(QamWeaponHandFollowerTest, RecoilIsCappedOnlyActiveShotsCountAndAimingScalesItsShare) {
  auto c = MakeFixtureCharacter("Player", {}, Options());
  auto* rifle = Follow(c.primary);
  auto* smg = Follow(c.secondary);
  Step();
  // Raises the event directly, so no ammunition or fire rate is involved. The follower's handler
  // runs within the call, and the recoil can be checked without a Step.
  c.primary->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_FLOAT_EQ(rifle->RecoilKick(), 0.022f);
  EXPECT_FLOAT_EQ(rifle->RecoilPitch(), 1.8f);
  // The yaw is checked by its size, so a kick to either side passes.
  EXPECT_LE(std::abs(rifle->RecoilYaw()), 0.55f);
  // With the first, that makes 21 shots. Uncapped they would add up to 0.462 of kick and 37.8
  // degrees of pitch; the caps are 0.066, reached after three shots, and 6, reached on the fourth.
  for (int i = 0; i < 20; ++i) c.primary->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_FLOAT_EQ(rifle->RecoilKick(), 0.066f);
  EXPECT_FLOAT_EQ(rifle->RecoilPitch(), 6.0f);
  EXPECT_LE(std::abs(rifle->RecoilYaw()), 1.4f);
  EXPECT_FLOAT_EQ(rifle->VisualRecoil01(), 1.0f);
  c.secondary->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_FLOAT_EQ(smg->RecoilKick(), 0.0f) << "not the active weapon";

  engine::Transform* hand = c.Bone("RightHand");
  for (bool aiming : {false, true}) {
    SCOPED_TRACE(aiming ? "aiming" : "hip");
    c.primary->SetAimState(aiming);
    // Three shots add 0.066, which brings the kick back to its cap whatever the previous pass left
    // over, so both passes start from the same kick.
    for (int i = 0; i < 3; ++i) c.primary->ShotFired.Raise(Vector3::zero(), Vector3::forward());
    Step();  // the recoil springs back, then the model is placed
    const float share = aiming ? 0.82f : 1.0f;
    // Strictly below the cap, which shows the spring-back ran in this frame and the pose below is
    // not being compared at the full kick.
    EXPECT_LT(rifle->RecoilKick(), 0.066f);
    ExpectNear(rifle->Visual()->position(),
               hand->position() + hand->right() * 0.025f + hand->forward() * (0.11f - share * rifle->RecoilKick()) -
                   hand->up() * 0.01f,
               "kick");
    ExpectSameRotation(
        rifle->Visual()->rotation(),
        hand->rotation() * Quaternion::Euler(2 - share * rifle->RecoilPitch(), 88 + share * rifle->RecoilYaw(), -4),
        "pitch and yaw");
  }
  // One second is sixteen times the 1/16 s that the return speed of 16 per second stands for,
  // ample time for the kick to die away.
  RunFor(1.0);
  EXPECT_NEAR(rifle->RecoilKick(), 0.0f, 1e-5f);
}

TEST_F(QamWeaponHandFollowerTest, TheKeptHandTiltIsTheOneWorkedOutAfreshEveryFrame) {
  auto c = MakeFixtureCharacter("Player", {}, Options());
  auto* rifle = Follow(c.primary);
  engine::Transform* hand = c.Bone("RightHand");
  // A probe beside the model, placed the plain way: the same world rotation asked gives the same one back.
  engine::Transform* probe = engine::GameObject::Create("Probe", rifle->Visual()->parent())->transform();
  // A fixed seed repeats the same sequence of actions in each run, so a failing frame number can
  // be reproduced.
  std::mt19937 rng(5);
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    // Four of the six values do nothing. Those quiet frames let the recoil settle and the same
    // angles come up again, which is when a kept tilt is reused.
    switch (rng() % 6) {
      case 0:
        for (int shots = 1 + static_cast<int>(rng() % 3); shots > 0; --shots) {
          c.primary->ShotFired.Raise(Vector3::zero(), Vector3::forward());
        }
        break;
      case 1:
        c.primary->SetAimState(!c.primary->IsAiming());
        break;
      default:
        break;
    }
    Step(rng() % 4 == 0 ? 0.1f : 1.0f / 60.0f);  // long frames spring the recoil back quickly
    // Read after the Step, because the aim state may have been toggled just before it and the
    // follower placed the model with the new one.
    const float share = c.primary->IsAiming() ? 0.82f : 1.0f;
    probe->SetPositionAndRotation(
        Vector3::zero(),
        hand->rotation() * Quaternion::Euler(2.0f - share * rifle->RecoilPitch(), 88.0f + share * rifle->RecoilYaw(), -4.0f));
    // Exact equality is possible because both rotations pass through the same parent with the same
    // arithmetic. A tilt kept for angles that are merely close would fail here, though an angle
    // tolerance would hide it.
    const Quaternion kept = rifle->Visual()->rotation(), plain = probe->rotation();
    ASSERT_TRUE(kept.x == plain.x && kept.y == plain.y && kept.z == plain.z && kept.w == plain.w);
  }
}

TEST_F(QamWeaponHandFollowerTest, TheKeptPlacementIsThePlainOneWhateverMovesAboveOrBelow) {
  auto c = MakeFixtureCharacter("Player", {}, Options());
  // One follower is on each weapon, so each frame checks a hand placement and a back placement,
  // and a switch makes both change bones.
  QamWeaponHandFollower* followers[] = {Follow(c.primary), Follow(c.secondary)};
  engine::Transform* hand = c.Bone("RightHand");
  engine::Transform* chest = c.Bone("Chest");
  // These lie above the bones, on the way to them, or directly above a model, so a change can
  // reach a placement from the bone's side, the model's side or both.
  engine::Transform* movers[] = {c.root->transform(), c.visual, chest, c.Bone("RightLowerArm"), hand,
                                 c.Bone("Hips"), c.primary->transform(), c.secondary->transform()};
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const auto expected = [&](QamWeaponHandFollower* f, Vector3& position, Quaternion& rotation) {
    PlainPlacement(f, c.primary, hand, chest, position, rotation);
  };
  for (int frame = 0; frame < 600; ++frame) {
    SCOPED_TRACE(frame);
    switch (rng() % 13) {
      case 0:
      case 1:
      case 2: {  // mostly the character walks and turns, as a bot does every frame
        // Moving the root carries bone and model along together, so the model's local pose can
        // stay as it was while its world pose changes. This is the case where keeping a placement
        // pays off.
        engine::Transform* root = c.root->transform();
        root->SetPositionAndRotation(root->position() + Vector3(unit(rng), 0.0f, unit(rng)) * 3.0f,
                                     Quaternion::Euler(0.0f, unit(rng) * 180.0f, 0.0f));
        break;
      }
      case 3: {
        engine::Transform* t = movers[rng() % std::size(movers)];
        t->SetLocalRotation(t->localRotation() * Quaternion::Euler(unit(rng) * 20, unit(rng) * 20, unit(rng) * 20));
        break;
      }
      case 4: {
        engine::Transform* t = movers[rng() % std::size(movers)];
        t->SetLocalPosition(t->localPosition() + Vector3(unit(rng), unit(rng), unit(rng)) * 0.05f);
        break;
      }
      case 5: {
        engine::Transform* t = movers[rng() % std::size(movers)];
        // s lies between 0.7 and 1.3. The second form is uneven, for example (0.7, 1, 1.3), which
        // distorts what lies below instead of merely resizing it.
        const float s = 1.0f + 0.3f * unit(rng);
        t->SetLocalScale(rng() % 2 ? Vector3(s, s, s) : Vector3(s, 1.0f, 2.0f - s));
        break;
      }
      case 6:
        c.inventory->SwitchWeapon();
        break;
      case 7:
        c.primary->SetAimState(!c.primary->IsAiming());
        break;
      case 8:
        c.inventory->ActiveWeapon()->ShotFired.Raise(Vector3::zero(), Vector3::forward());
        break;
      case 9: {  // something else moves a model
        engine::Transform* model = followers[rng() % 2]->Visual();
        // Bones and recoil are untouched here, so comparing the inputs alone would leave the model
        // displaced. The follower must also notice that the model is not where it was put.
        model->SetLocalPosition(model->localPosition() + Vector3::up() * 0.1f);
        break;
      }
      case 10: {  // a write that leaves the values as they were
        engine::Transform* t = movers[rng() % std::size(movers)];
        // Whether or not this counts as a change to the transform, the resulting pose has to be
        // the same, so both reusing and recomputing the placement are acceptable.
        t->SetLocalScale(t->localScale());
        break;
      }
      default:
        break;
    }
    Step();
    for (QamWeaponHandFollower* f : followers) {
      Vector3 position;
      Quaternion rotation;
      expected(f, position, rotation);
      // Float rounding grows with distance from the origin and the character wanders, so the
      // tolerance grows too: 1e-5 at the origin, about 5e-4 at 50 m.
      const float reach = 1e-5f * (1.0f + position.magnitude());
      EXPECT_NEAR((f->Visual()->position() - position).magnitude(), 0.0f, reach) << f->Weapon()->name();
      EXPECT_LT(Quaternion::Angle(f->Visual()->rotation(), rotation), 0.05f) << f->Weapon()->name();
    }
  }
}

// The same with the tree itself changing: pivots slipped in above bones and weapons, weapons moved between parents,
// objects added elsewhere. A kept placement must notice when the paths it was worked out on are not there any more.
TEST_F(QamWeaponHandFollowerTest, TheKeptPlacementIsThePlainOneWhateverTheTreeBecomes) {
  auto c = MakeFixtureCharacter("Player", {}, Options());
  QamWeaponHandFollower* followers[] = {Follow(c.primary), Follow(c.secondary)};
  engine::Transform* hand = c.Bone("RightHand");
  engine::Transform* chest = c.Bone("Chest");
  std::vector<engine::Transform*> movers = {c.visual, chest, c.Bone("RightLowerArm"), hand, c.Bone("Hips"),
                                            c.primary->transform(), c.secondary->transform()};
  std::mt19937 rng(34);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const auto expected = [&](QamWeaponHandFollower* f, Vector3& position, Quaternion& rotation) {
    PlainPlacement(f, c.primary, hand, chest, position, rotation);
  };
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    // Drawn before the switch on each frame, even for cases that don't use it. The root is not in
    // the list; it is moved and given new parents by its own cases.
    engine::Transform* t = movers[rng() % movers.size()];
    switch (rng() % 8) {
      case 0: {  // a pivot slipped in above a transform, its local values kept: everything below it moves
        engine::Transform* pivot = engine::GameObject::Create("Pivot", t->parent())->transform();
        pivot->SetLocalPositionAndRotation(Vector3(unit(rng), unit(rng), unit(rng)) * 0.2f,
                                           Quaternion::Euler(unit(rng) * 30, unit(rng) * 30, unit(rng) * 30));
        // Passing false keeps t's local values, so its world pose shifts by the pivot. Comparing
        // the local values of the old path's transforms would find no difference; the new link
        // itself has to be noticed.
        t->SetParent(pivot, false);
        break;
      }
      case 1: {  // a weapon moved under another holder, its local values kept
        engine::Transform* weapon = (rng() % 2 ? c.primary : c.secondary)->transform();
        // Under the chest, the back bone is itself above the model, so the paths meet at the chest
        // and no longer higher up in the character.
        engine::Transform* to = rng() % 2 ? c.root->transform() : chest;
        if (weapon->parent() != to) weapon->SetParent(to, false);
        break;
      }
      case 2:
        // An added child changes the tree without moving any bone or model, so the placement must
        // come out the same whether it is kept or worked out again.
        engine::GameObject::Create("Spark", t);
        break;
      case 3:
        c.inventory->SwitchWeapon();
        break;
      case 4: {
        engine::Transform* root = c.root->transform();
        root->SetPositionAndRotation(root->position() + Vector3(unit(rng), 0.0f, unit(rng)),
                                     Quaternion::Euler(0.0f, unit(rng) * 180.0f, 0.0f));
        break;
      }
      case 5:
        t->SetLocalRotation(t->localRotation() * Quaternion::Euler(unit(rng) * 20, unit(rng) * 20, unit(rng) * 20));
        break;
      case 6: {  // the whole character put under a scaled holder: only the scales above it change what a model gets
        // Each new holder goes between the root and its current parent, so holders nest and their
        // scales, 0.6 to 1.4 each, multiply over the run.
        engine::Transform* holder = engine::GameObject::Create("Holder", c.root->transform()->parent())->transform();
        const float scale = 1.0f + 0.4f * unit(rng);
        holder->SetLocalScale({scale, scale, scale});
        c.root->transform()->SetParent(holder, false);
        break;
      }
      default:
        break;
    }
    Step();
    for (QamWeaponHandFollower* f : followers) {
      Vector3 position;
      Quaternion rotation;
      expected(f, position, rotation);
      // Ten times looser than in the test above, since pivots and holders pile up and each further
      // level of the tree adds rounding.
      const float reach = 1e-4f * (1.0f + position.magnitude());
      ASSERT_NEAR((f->Visual()->position() - position).magnitude(), 0.0f, reach) << f->Weapon()->name();
      ASSERT_LT(Quaternion::Angle(f->Visual()->rotation(), rotation), 0.05f) << f->Weapon()->name();
    }
  }
}

TEST_F(QamWeaponHandFollowerTest, RigsWithoutAHumanoidAvatarUseTheFallbackBoneNames) {
  CharacterOptions o = Options();
  o.humanoid = false;
  auto c = MakeFixtureCharacter("Player", {}, o);
  // The fallback names in hierarchy order: a "Wrist_R" above a "hand.R" wins over it.
  engine::Transform* lower = c.Bone("RightLowerArm");
  // The added names differ in letter case from the fallback names, so the lookup has to ignore
  // case to find them.
  engine::Transform* wrist = Presentation::Testing::AddBone(lower, "wrist_r", {0.1f, 0.0f, 0.0f});
  Presentation::Testing::AddBone(wrist, "HAND.R", {0.1f, 0.0f, 0.0f});
  // Takes the fixture's own hand out of the name search, leaving the two added bones to compete.
  // It has to happen before Follow, which looks the bones up at once.
  c.Bone("RightHand")->gameObject()->SetName("RightPalm");
  auto* rifle = Follow(c.primary);
  EXPECT_EQ(rifle->RightHand(), wrist);
  EXPECT_EQ(rifle->BackBone(), c.Bone("Spine")) << "\"Spine\" comes before \"Chest\" in the hierarchy";

  auto loose = MakeFixtureCharacter("Loose", {4, 0, 0}, Options());
  // Renamed before Follow, so the first lookup already fails to find the character's visual root.
  // The weapon's model is still found, since it hangs from the weapon itself.
  loose.visual->gameObject()->SetName("Model");  // no visual root by the marker name
  auto* orphan = Follow(loose.primary);
  const Vector3 before = orphan->Visual()->position();
  Step();
  EXPECT_FALSE(orphan->HasResolvedHand());
  // Compared exactly and not within a tolerance, because a model that is left alone keeps its very
  // same values.
  EXPECT_EQ(orphan->Visual()->position(), before) << "left where it is";
}

}  // namespace
}  // namespace Zor::BattleRoyale
