/*
 * Builds fixture characters, runs engine frames and compares what the support-hand IK driver
 * reports with the scene itself: failure reason, grip point, renderer list, hand weight and chest
 * roll. The tests get their character from Bound(), apart from the lean test, which needs a local
 * player with the input bridge and adapter that the lean comes from. Frames have to run before
 * results are read, since the grip look-up and the blending happen in the animator's IK pass.
 * Characters built in a loop are destroyed, and a frame run, before the next one is made.
 */
#include "presentation/characters/QamSupportHandIkDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "content/CharacterContent.h"
#include "engine/core/ObjectListing.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "player/MobileGameplayAdapter.h"
#include "player/MobileInputBridge.h"
#include "player/testing/TouchTestScene.h"
#include "presentation/characters/QamCombatAnimationDriver.h"
#include "presentation/characters/QamWeaponHandFollower.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::BattleRoyale {
namespace {

using Presentation::Testing::CharacterOptions;
using Presentation::Testing::FixtureCharacter;
using Presentation::Testing::MakeFixtureCharacter;

class QamSupportHandIkDriverTest : public engine::testing::EngineTest {
 protected:
  // The pointers own nothing: the objects belong to the scene and die with the character's root.
  // driver and ik stay null when the character has no animator.
  struct Rig {
    FixtureCharacter c;
    QamCombatAnimationDriver* driver = nullptr;
    QamSupportHandIkDriver* ik = nullptr;
  };
  /// A character bound as the binding service binds one, with hand followers on both weapons.
  Rig Bound(CharacterOptions o = {}, bool followers = true) {
    // Overrides whatever the caller passed, so a test cannot switch this option on through `o`.
    o.gameplay = false;
    Rig r{MakeFixtureCharacter("Player", {}, o)};
    // The followers come before the IK driver because the grip is found through them; leaving them
    // out is how a test provokes "weapon_follower_missing". A character without weapons has null
    // entries here.
    if (followers) {
      for (auto* w : {r.c.primary, r.c.secondary}) {
        if (w) w->gameObject()->AddComponent<QamWeaponHandFollower>()->Configure(w);
      }
    }
    if (r.c.animator) {
      r.c.animator->SetRuntimeAnimatorController(Content::BuildCombatController());
      r.driver = r.c.visual->gameObject()->AddComponent<QamCombatAnimationDriver>().get();
      r.driver->Configure(r.c.animator, r.c.root->transform());
      r.ik = r.c.visual->gameObject()->AddComponent<QamSupportHandIkDriver>().get();
      r.ik->Configure(r.c.animator, r.c.root->transform());
    }
    return r;
  }
};

TEST_F(QamSupportHandIkDriverTest, TheGripLookUpFailsInItsOrder) {
  // options alters what is built, while spoil damages the finished character before its first
  // frame; a null function leaves that stage alone.
  struct Case {
    const char* expected;
    std::function<void(CharacterOptions&)> options;
    std::function<void(FixtureCharacter&)> spoil;
    bool followers = true;
  };
  const Case cases[] = {
      // Each case also carries the faults of the later ones: the first in the order is reported. (The pass stops
      // before any look-up on an animator that is not humanoid, so "humanoid_animator_missing" is not reached here.)
      {"active_weapon_missing", [](CharacterOptions& o) { o.weapons = false; }, nullptr, false},
      {"weapon_follower_missing", nullptr,
       [](FixtureCharacter& c) { c.animator->avatar()->SetBoneName(engine::HumanBodyBones::LeftHand, ""); }, false},
      {"weapon_visual_missing", nullptr,
       [](FixtureCharacter& c) {
         // Destroyed at once, so the model is already gone when the first frame looks for it.
         engine::DestroyImmediate(
             Presentation::FindDirectChild(c.primary->transform(), "QAM_PRODUCTION_WEAPON")->gameObject());
         c.animator->avatar()->SetBoneName(engine::HumanBodyBones::LeftHand, "");
       }},
      {"humanoid_hand_bone_missing", nullptr,
       [](FixtureCharacter& c) {
         c.animator->avatar()->SetBoneName(engine::HumanBodyBones::LeftHand, "");
         auto* model = Presentation::FindDirectChild(c.primary->transform(), "QAM_PRODUCTION_WEAPON");
         // Takes the only box of the model away as well, so a look-up that searched for renderers
         // before the hand bone would give the wrong reason.
         engine::DestroyImmediate(model->GetChild(0)->gameObject());
       }},
      {"weapon_renderer_missing", nullptr,
       [](FixtureCharacter& c) {
         auto* model = Presentation::FindDirectChild(c.primary->transform(), "QAM_PRODUCTION_WEAPON");
         engine::DestroyImmediate(model->GetChild(0)->gameObject());
       }},
      {"weapon_renderer_disabled", nullptr,
       [](FixtureCharacter& c) {
         auto* model = Presentation::FindDirectChild(c.primary->transform(), "QAM_PRODUCTION_WEAPON");
         // The renderer is still found, as the list takes no notice of the enabled flag, so this
         // has to give another reason than a model with no renderer.
         model->GetChild(0)->gameObject()->GetComponent<engine::Renderer>()->SetEnabled(false);
       }},
      {"", nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    CharacterOptions o;
    if (k.options) k.options(o);
    Rig r = Bound(o, k.followers);
    if (k.spoil) k.spoil(r.c);
    // One frame has to be enough for the first look-up; it does not wait for the 0.35 s interval.
    Step();
    EXPECT_EQ(r.ik->LastResolveFailure(), k.expected);
    EXPECT_EQ(r.ik->HasGripTarget(), std::string(k.expected).empty());
    // Destroy is deferred, so the following frame clears this character away before the next case
    // builds another of the same name.
    engine::Destroy(r.c.root);
    Step();
  }
}

TEST_F(QamSupportHandIkDriverTest, TheGripSitsOnTheModelsLongAxisAwayFromTheRightHand) {
  Rig r = Bound();
  Step();
  ASSERT_TRUE(r.ik->HasGripTarget());
  auto* model = Presentation::FindDirectChild(r.c.primary->transform(), "QAM_PRODUCTION_WEAPON");
  // Measured in the model's own space, where the pose and fitted scale set by the hand follower
  // cancel out and the box's 0.8 m length applies.
  const engine::Vector3 local = model->InverseTransformPoint(r.ik->GripTargetWorld());
  const engine::Vector3 hand = model->InverseTransformPoint(r.c.Bone("RightHand")->position());
  // The fixture's rifle is a 0.06 x 0.14 x 0.8 box centred on the model: the grip lies 0.22 x 0.4 m off centre on z.
  EXPECT_NEAR(std::abs(local.z), 0.088f, 1e-3f);
  EXPECT_NEAR(local.x, 0.0f, 1e-4f);
  EXPECT_NEAR(local.y, 0.0f, 1e-4f);
  // The product is positive when grip and hand lie on opposite sides of the centre: 0.088 and a
  // hand at -0.1 give 0.0088. A hand level with the centre gives about 0, which the small
  // tolerance lets through.
  EXPECT_GT((local.z - 0.0f) * (0.0f - hand.z), -1e-6f) << "away from the hand, or on the positive side";
}

// Makes random changes to the weapon models and after each one compares the driver's kept list
// with a fresh search, so a change that fails to renew the list shows up as a mismatch.
TEST_F(QamSupportHandIkDriverTest, TheKeptWeaponRenderersAreThoseAFreshSearchFinds) {
  Rig r = Bound();
  Step();
  ASSERT_TRUE(r.ik->HasGripTarget());
  // A fixed seed repeats the same changes on each run, so the step number in the trace is enough
  // to find a failure again.
  std::mt19937 rng(20261227);
  // Gives 0 to n - 1 and needs n of at least 1, hence the checks for an empty renderer list before
  // it is called.
  const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto modelOf = [](Combat::HitscanWeapon* w) {
    return Presentation::FindDirectChild(w->transform(), "QAM_PRODUCTION_WEAPON");
  };
  const auto nodesBelow = [](engine::Transform* model) {
    std::vector<engine::Transform*> nodes;
    for (auto* t : model->GetComponentsInChildren<engine::Transform>(true)) nodes.push_back(t);
    return nodes;
  };
  int kept = 0;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    // The changed weapon is drawn without regard to which one is active, so changes also strike
    // the model whose list the driver does not hold at the time.
    Combat::HitscanWeapon* weapon = pick(5) == 0 ? r.c.secondary : r.c.primary;
    engine::Transform* model = modelOf(weapon);
    ASSERT_NE(model, nullptr);
    const std::vector<engine::Transform*> nodes = nodesBelow(model);
    engine::Transform* node = nodes[pick(static_cast<int>(nodes.size()))];
    const std::vector<engine::Renderer*> renderers = model->GetComponentsInChildren<engine::Renderer>(true);
    engine::Renderer* renderer = renderers.empty() ? nullptr : renderers[pick(static_cast<int>(renderers.size()))];
    // Draws 0 to 9 each try one kind of change, where its guard allows; 10 changes nothing, so an
    // untouched scene is covered too.
    switch (pick(11)) {
      case 0:
        engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Part", node), engine::PrimitiveType::Cube);
        break;
      case 1:
        if (renderer && renderers.size() > 1) engine::Destroy(renderer);
        break;
      case 2:
        // Unlike the deferred Destroy above, this frees the renderer before the comparison below,
        // so a list kept by mistake would hold a dangling pointer.
        if (renderer && renderers.size() > 1) engine::DestroyImmediate(renderer);
        break;
      case 3:
        if (node != model && nodes.size() > 2) engine::Destroy(node->gameObject());
        break;
      case 4:
        // Leaves the list as it is but changes which renderers can supply a grip, so the look-up
        // has to read the flag anew even from a kept list.
        if (renderer) renderer->SetEnabled(!renderer->enabled());
        break;
      case 5:
        // Renderers on inactive nodes stay in the list, as both searches include them.
        if (node != model) node->gameObject()->SetActive(!node->gameObject()->activeSelf());
        break;
      case 6: {
        engine::Transform* to = nodes[pick(static_cast<int>(nodes.size()))];
        // The IsChildOf test prevents a cycle in the hierarchy. One move in four goes to the
        // weapon's own node, outside the model, so the renderers moved with it must leave the
        // list.
        if (node != model && !to->IsChildOf(node)) node->SetParent(pick(4) == 0 ? weapon->transform() : to);
        break;
      }
      case 7:
        // Neither name is the one modelOf searches for, so the model is still found afterwards.
        if (node != model) node->gameObject()->SetName(pick(2) ? "Renamed" : "Body");
        break;
      case 8:
        r.c.inventory->SwitchWeapon();
        break;
      case 9:
        // A renderer attached to a node already there: the hierarchy keeps its shape.
        if (!node->GetComponent<engine::Renderer>()) {
          // A list checked against the shape of the hierarchy alone would miss this renderer.
          engine::RenderPrimitives::AddRenderer(node->gameObject(), engine::PrimitiveType::Cube);
        }
        break;
      default:
        break;
    }
    {
      engine::Transform* m = modelOf(r.c.inventory->ActiveWeapon());
      const std::vector<engine::Renderer*> fresh = m->GetComponentsInChildren<engine::Renderer>(true);
      // Both versions are read before the two calls and again after them; kept counts the steps in
      // which neither moved, so that the repeated question was asked of an unchanged scene.
      const std::uint64_t hierarchy = engine::Transform::HierarchyVersion();
      const std::uint64_t attach = engine::ComponentAttachVersion();
      EXPECT_EQ(r.ik->RenderersOf(m), fresh);
      EXPECT_EQ(r.ik->RenderersOf(m), fresh) << "asked again unchanged";
      kept += hierarchy == engine::Transform::HierarchyVersion() && attach == engine::ComponentAttachVersion();
    }
    // Two steps in three advance a single frame, so changes pile up between look-ups. The others
    // run 0.4 s, longer than the 0.35 s interval, which makes a new look-up certain.
    if (pick(3) != 0) {
      Step();
      continue;
    }
    RunFor(0.4);
    // The grip of a look-up made since agrees with the renderers a fresh search finds.
    Combat::HitscanWeapon* active = r.c.inventory->ActiveWeapon();
    ASSERT_NE(active, nullptr);
    bool anyEnabled = false;
    for (auto* x : modelOf(active)->GetComponentsInChildren<engine::Renderer>(true)) anyEnabled |= x->enabled();
    // Success needs at least one enabled renderer and the disabled reason needs none. Other
    // reasons, such as a model left without renderers, pass both checks.
    if (r.ik->LastResolveFailure().empty()) EXPECT_TRUE(anyEnabled);
    if (r.ik->LastResolveFailure() == "weapon_renderer_disabled") EXPECT_FALSE(anyEnabled);
  }
  EXPECT_GT(kept, 0);
}

TEST_F(QamSupportHandIkDriverTest, TheLeftHandWeightFollowsTheCombatState) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> enter;
    float target;
  };
  // The timed states last 10 s, far beyond the 1.05 s after which the weight is read, so they
  // cannot run out during the check.
  const Case cases[] = {
      {"Locomotion", [](Rig&) {}, 0.86f},
      {"AimLocomotion", [](Rig& r) { r.c.primary->SetAimState(true); }, 0.98f},
      {"Shoot", [](Rig& r) { r.driver->PlayTimed("Shoot", 10.0f); }, 0.86f},
      {"Throw", [](Rig& r) { r.driver->PlayTimed("Throw", 10.0f); }, 0.0f},
      {"Hit", [](Rig& r) { r.driver->PlayTimed("Hit", 10.0f); }, 0.0f},
      {"Reload",
       [](Rig& r) {
         // A round is spent first so that the magazine has room for a reload.
         r.c.primary->TryFire();
         r.c.primary->BeginReload();
       },
       0.0f},
      {"Heal",
       [](Rig& r) {
         // The damage comes first so that there is health for the medkit to restore.
         r.c.root->GetComponent<Player::PlayerVitals>()->ApplyDamage(40.0f);
         r.c.inventory->TryUseMedkit();
       },
       0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig r = Bound();
    // One second is twelve times 1 / blendSpeed, time enough for the weight to settle from 0 at
    // the locomotion value.
    RunFor(1.0);
    ASSERT_NEAR(r.ik->CurrentWeight(), 0.86f, 0.01f) << "standing with the rifle";
    k.enter(r);
    // The state is checked soon after it is entered; the weight needs the longer run that follows.
    RunFor(0.05);
    EXPECT_EQ(r.driver->CurrentState(), k.name);
    RunFor(1.0);
    EXPECT_NEAR(r.ik->CurrentWeight(), k.target, 0.01f);
    EXPECT_FLOAT_EQ(r.c.animator->GetIKPositionWeight(engine::AvatarIKGoal::LeftHand), r.ik->CurrentWeight());
    // Only the hand's position is pulled to the weapon; its rotation stays with the animation.
    EXPECT_FLOAT_EQ(r.c.animator->GetIKRotationWeight(engine::AvatarIKGoal::LeftHand), 0.0f);
    // With a target of 0 the goal has no effect on the hand, so its position is not checked.
    if (k.target > 0.0f) {
      EXPECT_NEAR((r.c.animator->GetIKPosition(engine::AvatarIKGoal::LeftHand) - r.ik->GripTargetWorld()).magnitude(),
                  0.0f, 1e-4f);
    }
    // The runs add up to 2.05 s, so this asks for about 49 IK passes per simulated second.
    EXPECT_GT(r.ik->IkCallbackCount(), 100);
    engine::Destroy(r.c.root);
    Step();
  }
}

TEST_F(QamSupportHandIkDriverTest, OneCharacterGoingFromStateToStateGetsEachStatesWeight) {
  Rig r = Bound();
  // This local type hides the fixture's Step() inside the test, so time is advanced with RunFor
  // alone.
  struct Step {
    const char* state;
    std::function<void(Rig&)> enter;
    float target;
  };
  // The steps build on each other and must keep their order. The aimWeight of 0.5 set in the
  // second still holds at the sixth. The 2.5 s throw is still running when checked after 1.5 s and
  // ends by itself 1 s into the next step, which leaves 0.5 s to blend back to 0.86. The last step
  // shows that a hit wins over aiming.
  const Step steps[] = {
      {"AimLocomotion", [](Rig& r) { r.c.primary->SetAimState(true); }, 0.98f},
      {"AimLocomotion", [](Rig& r) { r.ik->aimWeight = 0.5f; }, 0.5f},
      {"Locomotion", [](Rig& r) { r.c.primary->SetAimState(false); }, 0.86f},
      {"Throw", [](Rig& r) { r.driver->PlayTimed("Throw", 2.5f); }, 0.0f},
      {"Locomotion", [](Rig&) {}, 0.86f},
      {"AimLocomotion", [](Rig& r) { r.c.primary->SetAimState(true); }, 0.5f},
      {"Hit", [](Rig& r) { r.driver->PlayTimed("Hit", 10.0f); }, 0.0f},
  };
  RunFor(1.0);
  ASSERT_NEAR(r.ik->CurrentWeight(), 0.86f, 0.01f);
  for (const Step& k : steps) {
    SCOPED_TRACE(k.state);
    k.enter(r);
    RunFor(1.5);
    EXPECT_EQ(r.driver->CurrentState(), k.state);
    EXPECT_NEAR(r.ik->CurrentWeight(), k.target, 0.01f);
  }
}

TEST_F(QamSupportHandIkDriverTest, LeaningRollsTheUpperChestOrTheChestOfARigWithoutOne) {
  Testing::MakeMainCamera();
  Testing::MakeGround();
  // The bridge is made once and serves both passes; each pass makes and destroys its own player.
  engine::GameObject::Create("MobileInputBridge")->AddComponent<Input::MobileInputBridge>();
  for (bool upperChest : {true, false}) {
    SCOPED_TRACE(upperChest ? "upper chest" : "chest only");
    auto* player = Testing::MakeLocalPlayer();
    player->gameObject()->AddComponent<Input::MobileGameplayAdapter>();
    CharacterOptions o;
    o.upperChest = upperChest;
    engine::Animator* animator = nullptr;
    engine::Transform* visual = Presentation::Testing::AddProductionVisual(player->gameObject(), o, &animator);
    animator->SetRuntimeAnimatorController(Content::BuildCombatController());
    auto* ik = visual->gameObject()->AddComponent<QamSupportHandIkDriver>().get();
    ik->Configure(animator, player->transform());
    engine::Transform* rolled = Presentation::FindFirstNamed(visual, {upperChest ? "UpperChest" : "Chest"});
    // On a rig without an upper chest this is the same bone as `rolled`, which is why it is
    // checked for stillness only when there is one.
    engine::Transform* still = Presentation::FindFirstNamed(visual, {"Chest"});
    // The rest rotations must be taken before the first frame, while no lean has been applied.
    const engine::Quaternion rest = rolled->localRotation();
    const engine::Quaternion chestRest = still->localRotation();

    Input::MobileInputBridge::Instance()->SetLeanRight(true);
    RunFor(1.5);
    const float lean = player->GetComponent<Input::MobileGameplayAdapter>()->Lean01();
    ASSERT_GT(lean, 0.95f);
    EXPECT_NEAR(ik->PoseLean(), lean, 0.02f);
    // Taking the rest rotation off the front leaves the roll in the bone's own axes. A full lean
    // gives -8 degrees; adding the roll to the previous frame's result would go far past that
    // within 1.5 s.
    const engine::Quaternion roll = engine::Quaternion::Inverse(rest) * rolled->localRotation();
    EXPECT_NEAR(engine::Quaternion::Angle(roll, engine::Quaternion::AngleAxis(-8.0f * ik->PoseLean(), {0, 0, 1})), 0.0f,
                0.05f)
        << "rolled about its own z by -8 x lean, once (not compounded)";
    if (upperChest) EXPECT_EQ(still->localRotation(), chestRest);

    Input::MobileInputBridge::Instance()->SetLeanRight(false);
    RunFor(2.0);
    EXPECT_LT(engine::Quaternion::Angle(rolled->localRotation(), rest), 0.05f) << "back upright";
    engine::Destroy(player->gameObject());
    Step();
  }
}

}  // namespace
}  // namespace Zor::BattleRoyale
