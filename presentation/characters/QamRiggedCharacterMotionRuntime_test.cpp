/*
 * Checks which characters the motion service registers, how it poses them and when it forgets
 * them. Tests build fixture characters, change names, animators or bones, advance frames with Step
 * and then compare the service's map or the bone angles with expected values. Where registration
 * is concerned, several tests ask the combat service the same question, because both must pick the
 * same characters. The order matters throughout: a change has to precede the Step that should
 * notice it, and a scene load empties the registrations gathered so far.
 */
#include "presentation/characters/QamRiggedCharacterMotionRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "content/CharacterContent.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Resources.h"
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"
#include "presentation/characters/QamRigDiscovery.h"
#include "presentation/characters/RigSearch.h"
#include "presentation/characters/testing/RigFixture.h"

namespace Zor::BattleRoyale {
namespace {

using Presentation::Testing::CharacterOptions;
using Presentation::Testing::FixtureCharacter;
using Presentation::Testing::MakeFixtureCharacter;
using Presentation::FindFirstNamed;

class QamRiggedCharacterMotionRuntimeTest : public Presentation::Testing::RigFixture {};

TEST_F(QamRiggedCharacterMotionRuntimeTest, CharactersWithoutAWorkingAnimatorAreFound) {
  struct Case {
    const char* what;
    const char* name;
    bool animator;
    std::function<void(FixtureCharacter&)> change;
    bool registered;
  };
  const auto controller = Content::BuildCombatController();
  // Most rows alter one thing in a character and state whether it is still registered. Together
  // they show that inactive roots and inactive bones count, that letter case in the name does not
  // matter, and that the name needs both the QAM and the Character part. Any defect in the
  // animator, its controller or its avatar hands the character to the services.
  const Case cases[] = {
      {"no animator", "QAM_PRODUCTION_CHARACTER", false, nullptr, true},
      {"working humanoid", "QAM_PRODUCTION_CHARACTER", true, nullptr, false},
      {"switched off", "QAM_PRODUCTION_CHARACTER", true, [](FixtureCharacter& c) { c.animator->SetEnabled(false); },
       true},
      {"no controller", "QAM_PRODUCTION_CHARACTER", true,
       [](FixtureCharacter& c) { c.animator->SetRuntimeAnimatorController(nullptr); }, true},
      {"generic avatar", "QAM_PRODUCTION_CHARACTER", true,
       [](FixtureCharacter& c) { c.animator->SetAvatar(std::make_shared<engine::Avatar>("Generic", false)); }, true},
      {"invalid avatar", "QAM_PRODUCTION_CHARACTER", true,
       [](FixtureCharacter& c) { c.animator->SetAvatar(std::make_shared<engine::Avatar>("Broken", true, false)); },
       true},
      {"no avatar", "QAM_PRODUCTION_CHARACTER", true, [](FixtureCharacter& c) { c.animator->SetAvatar(nullptr); },
       true},
      {"no Hips", "QAM_PRODUCTION_CHARACTER", false,
       [](FixtureCharacter& c) { c.Bone("Hips")->gameObject()->SetName("Pelvis"); }, false},
      {"inactive Hips", "QAM_PRODUCTION_CHARACTER", false,
       [](FixtureCharacter& c) { c.Bone("Hips")->gameObject()->SetActive(false); }, true},
      {"any case", "qam_enemy_character_02", false, nullptr, true},
      {"no QAM", "Soldier_Character", false, nullptr, false},
      {"no Character", "QAM_PRODUCTION_MODEL", false, nullptr, false},
      {"inactive root", "QAM_PRODUCTION_CHARACTER", false, [](FixtureCharacter& c) { c.root->SetActive(false); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CharacterOptions o;
    o.gameplay = false;
    o.weapons = false;
    o.animator = k.animator;
    o.markerName = k.name;
    auto c = MakeFixtureCharacter("Player", {}, o);
    // Given before the row's change runs, so that the "no controller" row can take it away again.
    if (c.animator) c.animator->SetRuntimeAnimatorController(controller);
    if (k.change) k.change(c);
    Step();
    // Registration happens during the Step above, so a single frame has to be enough.
    EXPECT_EQ(motion->Find(c.visual) != nullptr, k.registered);
    EXPECT_EQ(combat->FindRig(c.visual) != nullptr, k.registered);
    engine::Destroy(c.root);
    Load("Match");  // empties both maps
    EXPECT_EQ(motion->RigCount(), 0u);
    EXPECT_EQ(combat->RigCount(), 0u);
  }
}

// Both services register exactly the candidates that, at some pass since the last load, had no working animator and
// a "Hips" bone, while characters come and go, switch animators, change names and the candidate list shifts.
TEST_F(QamRiggedCharacterMotionRuntimeTest, KeptCandidateChecksRegisterWhatAPassOverTheListWould) {
  const auto controller = Content::BuildCombatController();
  // The fixed seed repeats the same sequence of events in every run, so a failing frame number can
  // be reproduced.
  std::mt19937 rng(404);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  struct Kept {
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::Transform> visual;
    engine::Ref<engine::Animator> animator;
  };
  std::vector<Kept> characters;
  // Nothing is erased from this set between loads, just as the services keep the entries of
  // destroyed characters.
  std::set<std::int64_t> registered;  // the model: roots registered since the last load
  const auto make = [&] {
    CharacterOptions o;
    o.gameplay = false;
    o.weapons = false;
    // Two in three characters get an animator, and one in five starts with a name that does not
    // qualify, so many can be registered only after a later change.
    o.animator = pick(3) != 0;
    o.markerName = pick(5) == 0 ? "QAM_PRODUCTION_MODEL" : "QAM_PRODUCTION_CHARACTER";
    auto c = MakeFixtureCharacter("Character", {}, o);
    if (c.animator) c.animator->SetRuntimeAnimatorController(controller);
    characters.push_back({engine::Ref<engine::GameObject>(c.root), engine::Ref<engine::Transform>(c.visual),
                          engine::Ref<engine::Animator>(c.animator)});
  };
  for (int i = 0; i < 6; ++i) make();
  for (int frame = 0; frame < 500; ++frame) {
    SCOPED_TRACE(frame);
    // References to destroyed objects read null; dropping them first means the pick below lands on
    // a character that still exists.
    std::erase_if(characters, [](const Kept& k) { return !k.root || !k.visual; });
    // This points into the vector, which make() may reallocate. The branches that call make()
    // therefore do not use it afterwards.
    Kept* some = characters.empty() ? nullptr : &characters[pick(characters.size())];
    // Two of the nine draws create a character, and 7 and 8 do nothing, so quiet frames are tested
    // as well.
    switch (pick(9)) {
      case 0:
      case 1:
        make();
        break;
      case 2:
        if (some) engine::Destroy(some->root.get());
        break;
      case 3:
        if (some && some->animator) some->animator->SetEnabled(pick(2) == 0);
        break;
      case 4:
        if (some) {
          some->visual->gameObject()->SetName(pick(2) == 0 ? "QAM_PRODUCTION_CHARACTER" : "QAM_PRODUCTION_MODEL");
          engine::GameObject::Create("Crate");  // renames are seen with the next object the scene gains
        }
        break;
      case 5:
        if (some) {
          // Both names are searched because an earlier frame may have renamed the bone; otherwise
          // it could never be switched back.
          engine::Transform* hips = FindFirstNamed(some->visual.get(), {"Hips", "Pelvis"});
          // No object is created along with this rename: a changed bone name has to be noticed
          // without one.
          if (hips) hips->gameObject()->SetName(pick(2) == 0 ? "Hips" : "Pelvis");
        }
        break;
      case 6:
        // A load comes up about once in 72 frames, 1/9 x 1/8, which leaves time for registrations
        // to build up between loads.
        if (pick(8) == 0) {
          Load("Match");
          // The model has to be emptied together with the services, or the counts below would
          // differ from the next frame on.
          registered.clear();
          characters.clear();
          for (int i = 0; i < 4; ++i) make();
        }
        break;
      default:
        break;
    }
    // The plain pass, over the list the services will see in this frame's late update.
    for (engine::Transform* t : QamRigDiscovery::CandidateRoots()) {
      // Once registered, a root stays registered even if its animator works again or its Hips bone
      // is renamed, so the conditions are not tested a second time.
      if (registered.count(t->GetInstanceID())) continue;
      if (!QamRigDiscovery::HasWorkingAnimator(t) && FindFirstNamed(t, {"Hips"})) registered.insert(t->GetInstanceID());
    }
    Step();
    // The totals include rigs of destroyed characters, which the loop over the living ones below
    // cannot see.
    ASSERT_EQ(motion->RigCount(), registered.size());
    ASSERT_EQ(combat->RigCount(), registered.size());
    for (const Kept& k : characters) {
      if (!k.visual) continue;  // destroyed in this frame
      const bool expected = registered.count(k.visual->GetInstanceID()) > 0;
      ASSERT_EQ(motion->Find(k.visual.get()) != nullptr, expected) << k.visual->GetInstanceID();
      ASSERT_EQ(combat->FindRig(k.visual.get()) != nullptr, expected) << k.visual->GetInstanceID();
    }
  }
}

// Characters qualify later than their creation, in frames where nothing new appears in the scene.
TEST_F(QamRiggedCharacterMotionRuntimeTest, ACharacterIsFoundInTheFrameItQualifies) {
  // Three starting points: one character fails by its name, one by its working animator, and the
  // third qualifies at once and is destroyed later.
  CharacterOptions o;
  o.gameplay = false;
  o.weapons = false;
  o.markerName = "QAM_PRODUCTION_MODEL";
  o.animator = false;
  auto renamed = MakeFixtureCharacter("Renamed", {}, o);
  o.markerName = "QAM_PRODUCTION_CHARACTER";
  o.animator = true;
  auto animated = MakeFixtureCharacter("Animated", {}, o);
  animated.animator->SetRuntimeAnimatorController(Content::BuildCombatController());
  o.animator = false;
  auto gone = MakeFixtureCharacter("Gone", {}, o);
  Step();
  EXPECT_EQ(motion->Find(renamed.visual), nullptr);
  EXPECT_EQ(motion->Find(animated.visual), nullptr);
  ASSERT_NE(motion->Find(gone.visual), nullptr);
  // A further frame without changes, so that the finds below cannot come from a character's first
  // check.
  Step();

  // Renamed, it is found with the next object the scene gains (renames alone do not rebuild the list).
  renamed.visual->gameObject()->SetName("QAM_PRODUCTION_CHARACTER");
  engine::GameObject::Create("Crate");
  Step();
  EXPECT_NE(motion->Find(renamed.visual), nullptr) << "a rename";
  EXPECT_NE(combat->FindRig(renamed.visual), nullptr);
  o.animator = false;
  auto later = MakeFixtureCharacter("Later", {}, o);
  Step();
  EXPECT_NE(motion->Find(later.visual), nullptr) << "a character made later";

  // No object is created before the next Step, so the switched-off animator itself has to be
  // noticed.
  animated.animator->SetEnabled(false);
  engine::Destroy(gone.root);
  Step();
  EXPECT_NE(motion->Find(animated.visual), nullptr) << "an animator switched off";
  EXPECT_NE(combat->FindRig(animated.visual), nullptr);
  Step();  // a destroyed rig's bones are left alone
  // The four are renamed, later, animated and gone; the last is destroyed but keeps its entry
  // until a scene load.
  EXPECT_EQ(motion->RigCount(), 4u);
}

TEST_F(QamRiggedCharacterMotionRuntimeTest, TheWalkCycleFollowsThePlanarSpeed) {
  auto c = Character("Walker", {}, false);
  const float dt = 0.1f;  // 12 x 0.1 >= 1: every bone reaches its target in the frame
  // The first step registers the character; its start position is recorded here, so the speed is
  // zero.
  Step(dt);
  const auto* rig = motion->Find(c.visual);
  ASSERT_NE(rig, nullptr);
  engine::Transform* leftThigh = c.Bone("LeftUpperLeg");
  engine::Transform* rightKnee = c.Bone("RightLowerLeg");
  engine::Transform* leftArm = c.Bone("LeftUpperArm");

  // Standing: a 2 degree swing at 1.5 rad/s, straight knees.
  for (int i = 0; i < 10; ++i) {
    // The starting phase is random, so the test measures its advance and derives the expected
    // angles from the value the rig holds.
    const float before = rig->phase;
    Step(dt);
    EXPECT_NEAR(rig->phase - before, 0.15f, 1e-5f);
    const float s = std::sin(rig->phase);
    EXPECT_LT(Off(leftThigh, 2.0f * s, 0, 0), 0.01f);
    EXPECT_LT(Off(rightKnee, 0, 0, 0), 0.01f);
    // The left arm takes 0.72 of the right thigh's angle, which runs half a cycle behind the left
    // one, plus a fixed -4 degrees about z.
    EXPECT_LT(Off(leftArm, 0.72f * 2.0f * std::sin(rig->phase + 3.14159265f), 0, -4), 0.01f);
  }

  // At 5.5 m/s and above: a 34 degree swing at 9 rad/s, knees bending on their forward half.
  for (int i = 0; i < 10; ++i) {
    const float before = rig->phase;
    // 0.8 m in 0.1 s is 8 m/s. That is above 5.5, so the speed factor is clamped to 1 and the
    // phase advances by 9 x 0.1 = 0.9.
    c.root->transform()->SetPosition(c.root->transform()->position() + engine::Vector3(0.0f, 0.0f, 0.8f));
    Step(dt);
    EXPECT_NEAR(rig->phase - before, 0.9f, 1e-5f);
    const float s = std::sin(rig->phase), s2 = std::sin(rig->phase + 3.14159265f);
    EXPECT_LT(Off(leftThigh, 34.0f * s, 0, 0), 0.01f);
    // The right knee bends by the right leg's own sine and stays straight while that is negative.
    EXPECT_LT(Off(rightKnee, 26.0f * std::max(s2, 0.0f), 0, 0), 0.01f);
    EXPECT_LT(Off(c.Bone("Spine"), 0, 2.5f * std::sin(rig->phase / 2.0f), 0), 0.01f);
  }

  // Falling fast while drifting: the fixed airborne pose.
  c.root->transform()->SetPosition(c.root->transform()->position() + engine::Vector3(0.01f, -0.5f, 0.0f));
  // The move amounts to 0.1 m/s in the plane and 5 m/s downwards, beyond the limits of 0.05 and
  // 1.4 that bring in the fixed pose.
  Step(dt);
  EXPECT_LT(Off(leftThigh, -16, 0, 0), 0.01f);
  EXPECT_LT(Off(rightKnee, 20, 0, 0), 0.01f);
}

TEST_F(QamRiggedCharacterMotionRuntimeTest, OtherBoneNamesGetTheSameLegMotion) {
  auto c = Character("Walker", {}, false);
  // Renamed before the first step, because bones are looked up once, at registration, and the
  // references are kept from then on.
  c.Bone("LeftUpperLeg")->gameObject()->SetName("thigh.L");
  c.Bone("RightLowerLeg")->gameObject()->SetName("SHIN.R");
  Step(0.1f);
  const auto* rig = motion->Find(c.visual);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->leftUpperLeg.get(), c.Bone("thigh.L"));
  // The bone is called SHIN.R; looking it up in lower case also shows that case is ignored.
  EXPECT_EQ(rig->rightLowerLeg.get(), c.Bone("shin.r"));
  c.root->transform()->SetPosition({0.0f, 0.0f, 0.8f});
  Step(0.1f);
  EXPECT_LT(Off(c.Bone("thigh.L"), 34.0f * std::sin(rig->phase), 0, 0), 0.01f);
}

TEST_F(QamRiggedCharacterMotionRuntimeTest, OnlyTheMatchSceneIsPosedAndEachLoadStartsAfresh) {
  auto c = Character("Walker", {}, false);
  Step();
  ASSERT_EQ(motion->RigCount(), 1u);
  Load("Lobby");
  EXPECT_EQ(motion->RigCount(), 0u);
  auto lobby = Character("LobbyModel", {}, false);
  // The lobby model would qualify by its name and missing animator, so the scene check alone keeps
  // it out.
  RunFor(0.5);
  EXPECT_EQ(motion->RigCount(), 0u) << "not in the lobby";
  Load("Match");
  auto fresh = Character("Walker", {}, false);
  Step();
  EXPECT_NE(motion->Find(fresh.visual), nullptr) << "found in the first match pass";

  // The service already exists, so this call must return early and leave a single object.
  QamRiggedCharacterMotionRuntime::Bootstrap();
  EXPECT_EQ(engine::GameObject::FindAll("QAM_RiggedCharacterMotionRuntime", true).size(), 1u);
  // Destroying the object has to release the singleton through OnDestroy, so that Instance reads
  // empty afterwards.
  engine::Destroy(motion->gameObject());
  Step();
  EXPECT_FALSE(QamRiggedCharacterMotionRuntime::Instance());
}

TEST_F(QamRiggedCharacterMotionRuntimeTest, AMissingCombatControllerHandsProductionCharactersToTheFallback) {
  Content::RegisterCharacterContent();
  CharacterOptions o;
  o.gameplay = false;
  auto c = MakeFixtureCharacter("Player", {}, o);
  auto* binding = engine::GameObject::Create("Binding")->AddComponent<QamCharacterAnimationRuntimeBootstrap>().get();
  // With the content registered, binding gives the character a working animator, and the motion
  // service leaves it alone.
  binding->BindAll();
  Step();
  EXPECT_EQ(motion->Find(c.visual), nullptr) << "bound to the combat controller";

  // With the controller gone from the resources, the second binding leaves the animator not
  // working, and both services take the character over in the next step.
  engine::Resources::Unregister(Content::kCombatControllerPath);
  auto* again = engine::GameObject::Create("Binding")->AddComponent<QamCharacterAnimationRuntimeBootstrap>().get();
  again->BindAll();
  Step();
  EXPECT_NE(motion->Find(c.visual), nullptr);
  EXPECT_NE(combat->FindRig(c.visual), nullptr);
}

}  // namespace
}  // namespace Zor::BattleRoyale
