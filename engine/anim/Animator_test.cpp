/*
 * Exercises animators through the engine's own step: fades, plays, parameters, triggers, IK
 * passes, bone lookups and view culling. The tests build on one three-layer controller and drive
 * time with Step, then read the animator's state or the log. Small probe components take part in
 * the IK callback and leave records behind, or change the scene while a pass is running. The
 * randomised tests use a fixed seed, work out the expected calls or answers by a plain method
 * written out beside them, and compare frame by frame or round by round, so lists and lookups the
 * animator keeps must agree with a fresh walk.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <unordered_set>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererVisibility.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Many expectations below rest on these layers: layer 0 runs no IK pass, layers 1 and 2 do. A step
// in view therefore adds 2 to ikPassCount and calls OnAnimatorIK with 1, then 2. Changing an
// ikPass flag or the layer order breaks the counts in the IK, presentation and culling tests.
std::shared_ptr<AnimatorController> MakeController() {
  AnimatorLayerDefinition base;
  base.name = "Base Layer";
  // The values are name, length, speed and loop. Run's speed of 2 over its length of 2 s advances
  // normalised time by 1 per second, while Jump, at speed 1 over 0.5 s, reaches 1 after half a
  // second and does not loop.
  base.states = {{"Idle", 1.0f, 1.0f, true}, {"Run", 2.0f, 2.0f, true}, {"Jump", 0.5f, 1.0f, false}};
  AnimatorTransitionDefinition toJump;
  toJump.from = "";  // any state
  toJump.to = "Jump";
  toJump.conditions = {{AnimatorConditionMode::If, "Jump", 0.0f}};
  toJump.duration = 0.1f;
  AnimatorTransitionDefinition back;
  back.from = "Jump";
  back.to = "Idle";
  // With no conditions, the exit time alone decides when Jump is left: once its normalised time
  // reaches 1, which is 0.5 s after it began. The zero duration makes the change to Idle
  // immediate, without a fade in between.
  back.hasExitTime = true;
  back.exitTime = 1.0f;
  back.duration = 0.0f;
  AnimatorTransitionDefinition toRun;
  toRun.from = "Idle";
  toRun.to = "Run";
  // Grounded starts true, so raising Speed above 0.5 is enough to start this transition by itself.
  // Tests that need to stay in Idle must leave Speed at its default of 0 or clear Grounded.
  toRun.conditions = {{AnimatorConditionMode::Greater, "Speed", 0.5f}, {AnimatorConditionMode::If, "Grounded", 0.0f}};
  toRun.duration = 0.2f;
  base.transitions = {toJump, back, toRun};

  AnimatorLayerDefinition upper;
  upper.name = "UpperBody";
  upper.defaultWeight = 0.4f;
  upper.ikPass = true;
  // The default is deliberately not the first state in the list, so a layer that starts in Aim
  // shows that the name was honoured and not just the position.
  upper.defaultState = "Aim";
  upper.states = {{"Empty", 1.0f, 1.0f, true}, {"Aim", 1.0f, 1.0f, true}};
  AnimatorLayerDefinition hands;
  hands.name = "Hands";
  // Lies outside [0, 1] on purpose: the loading test expects the layer to report 1 after clamping.
  // With no default state named, this layer starts in its first state, Grip.
  hands.defaultWeight = 2.0f;
  hands.ikPass = true;
  hands.states = {{"Grip", 1.0f, 1.0f, true}};

  // Weapon's default of 2 and Grounded's default of true differ from the zero values of their
  // types, so a test can tell a restored default from a cleared parameter. The trigger and the
  // state both called Jump do not clash, since parameters and states are looked up separately.
  return std::make_shared<AnimatorController>(
      "Character", std::vector<AnimatorLayerDefinition>{base, upper, hands},
      std::vector<AnimatorControllerParameter>{
          AnimatorControllerParameter::Float("Speed", 0.0f), AnimatorControllerParameter::Bool("Grounded", true),
          AnimatorControllerParameter::Int("Weapon", 2), AnimatorControllerParameter::Trigger("Jump")});
}

class AnimatorTest : public testing::EngineTest {
 protected:
  // Each call makes a controller of its own, so two animators in one test share neither
  // definitions nor runtime state unless the test hands the controller over itself.
  Animator* MakeAnimator(const char* name = "Character") {
    GameObject* go = GameObject::Create(name);
    Animator* a = go->AddComponent<Animator>();
    a->SetRuntimeAnimatorController(MakeController());
    return a;
  }
};

class IkProbe : public Behaviour {
  ZOR_COMPONENT(IkProbe)
 public:
  std::map<int, int> calls;
  int lastFrame = -1;
  void OnAnimatorIK(int layer) override {
    // Counted per layer, so a test can tell a layer called twice from two layers called once each.
    ++calls[layer];
    lastFrame = Time::frameCount();
    auto* a = GetComponent<Animator>();
    // The z value carries the layer number, which shows whose write came last: after layers 1 and
    // 2 have run, the recorded position is (1, 2, 2).
    a->SetIKPosition(AvatarIKGoal::LeftHand, Vector3(1, 2, static_cast<float>(layer)));
    // Too large on purpose, so that reading back 1 proves the clamp.
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.5f);
    a->SetIKRotation(AvatarIKGoal::LeftHand, Quaternion::Euler(0, 90, 0));
    a->SetIKRotationWeight(AvatarIKGoal::LeftHand, 0.25f);
  }
};

TEST_F(AnimatorTest, CrossFadeReachesItsTargetAfterTheFixedDuration) {
  Animator* a = MakeAnimator();
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
  a->CrossFadeInFixedTime("Base Layer.Run", 0.25f, 0);
  ASSERT_TRUE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));

  // Four steps of 0.05 s make 0.2 s, short of the 0.25 s fade, so the source state must still be
  // the current one. The fifth step below completes the duration and makes the target current.
  for (int i = 0; i < 4; ++i) Step(0.05f);
  EXPECT_TRUE(a->IsInTransition(0)) << "0.2 s of a 0.25 s fade";
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  Step(0.05f);
  EXPECT_FALSE(a->IsInTransition(0));
  const AnimatorStateInfo run = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(run.fullPathHash, Animator::StringToHash("Base Layer.Run"));
  EXPECT_EQ(run.shortNameHash, Animator::StringToHash("Run"));
  // The target's clock runs from the start of the fade, not from its end: 0.25 s at speed 2 over a
  // length of 2 s gives 0.25. A clock started only at the switch would read about 0 here.
  EXPECT_NEAR(run.normalizedTime, 0.25f * 2.0f / 2.0f, 1e-4f) << "the target played during the fade at speed 2";

  // Another 1.5 s at one unit per second takes 0.25 to 1.75. The value is not wrapped to 0.75, so
  // callers who want the phase of a loop must take the fraction themselves.
  RunFor(1.5, 0.05f);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.75f, 1e-3f) << "a loop keeps counting past 1";
}

TEST_F(AnimatorTest, FadesAndPlaysBySwitchingStates) {
  Animator* a = MakeAnimator();
  a->CrossFadeInFixedTime("Run", 0.5f);
  Step(0.1f);
  // The repeated request comes 0.1 s into the fade. With 0.4 s more, the first fade has had its
  // full 0.5 s; a restarted one would have had only 0.4 s and Run would not yet be current.
  a->CrossFadeInFixedTime("Run", 0.5f);
  RunFor(0.4, 0.1f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run")) << "asking again does not restart the fade";

  a->CrossFadeInFixedTime("Base Layer.Idle", 0.0f, 0);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "zero duration switches at once";
  a->Play("Aim", -1, 0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f) << "layer -1 finds the state's layer";

  a->CrossFadeInFixedTime("Base Layer.Missing", 0.2f, 0);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(log().Contains("state 'Base Layer.Missing' could not be found", LogType::Warning));
  // A state is found by the hash of its full path or of its short name, but only within the layer
  // asked about. Layer 1 has no Jump, and layer 7 lies outside the range; both give false rather
  // than failing.
  EXPECT_TRUE(a->HasState(0, Animator::StringToHash("Base Layer.Jump")));
  EXPECT_TRUE(a->HasState(0, Animator::StringToHash("Jump")));
  EXPECT_FALSE(a->HasState(1, Animator::StringToHash("Base Layer.Jump")));
  EXPECT_FALSE(a->HasState(7, Animator::StringToHash("Idle")));
}

TEST_F(AnimatorTest, AMissingStateWarnsOncePerAnimatorAndState) {
  Animator* a = MakeAnimator("First");
  Animator* b = MakeAnimator("Second");
  for (int frame = 0; frame < 5; ++frame) {
    a->CrossFadeInFixedTime("Base Layer.Throw", 0.04f, 0);
    // Play and CrossFadeInFixedTime share the record of what has been warned about, so ten
    // requests for the same missing state over five frames still leave a single line in the log.
    a->Play("Base Layer.Throw", 0);
    Step();
  }
  EXPECT_EQ(log().CountContaining("state 'Base Layer.Throw' could not be found on 'First'"), 1);
  a->CrossFadeInFixedTime("Base Layer.Heal", 0.1f, 0);
  b->CrossFadeInFixedTime("Base Layer.Throw", 0.04f, 0);
  b->CrossFadeInFixedTime("Base Layer.Throw", 0.04f, 0);
  EXPECT_EQ(log().CountContaining("state 'Base Layer.Heal' could not be found on 'First'"), 1);
  EXPECT_EQ(log().CountContaining("state 'Base Layer.Throw' could not be found on 'Second'"), 1);
  // The three are Throw on First, Heal on First and Throw on Second: the record is kept per
  // animator and per state name, so neither a new name nor another animator is silenced by an
  // earlier warning.
  EXPECT_EQ(log().Count(LogType::Warning), 3);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "the request changed nothing";
}

TEST_F(AnimatorTest, DampedFloatConvergesWithoutOvershoot) {
  Animator* a = MakeAnimator();
  float previous = 0.0f;
  for (int i = 0; i < 60; ++i) {
    // Sixty calls of 1/60 s cover one second, ten times the damping time of 0.1 s, which leaves
    // the spring enough time to settle within 0.001 of its target. The damping advances in this
    // call alone; the test never steps the engine.
    a->SetFloat("Speed", 1.0f, 0.1f, 1.0f / 60.0f);
    const float v = a->GetFloat("Speed");
    // Checks two properties of a critically damped spring started at rest below its target: the
    // value never falls back and never passes 1. The velocity kept between calls is what makes the
    // motion smooth, so calls must follow one another frame by frame.
    EXPECT_GE(v, previous) << "frame " << i;
    EXPECT_LE(v, 1.0f);
    previous = v;
    if (i == 2) {
      EXPECT_LT(v, 0.5f) << "damped, not set";
    }
  }
  EXPECT_NEAR(a->GetFloat("Speed"), 1.0f, 1e-3f);
  a->SetFloat("Speed", 0.25f);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.25f) << "a plain set is immediate";
}

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndUnknownNamesWarnOnce) {
  Animator* a = MakeAnimator();
  EXPECT_EQ(a->parameterCount(), 4);
  EXPECT_TRUE(a->GetBool("Grounded"));
  EXPECT_EQ(a->GetInteger("Weapon"), 2);
  EXPECT_EQ(a->GetInteger(Animator::StringToHash("Weapon")), 2) << "hash and name address the same parameter";
  a->SetBool(Animator::StringToHash("Grounded"), false);
  EXPECT_FALSE(a->GetBool("Grounded"));
  a->SetInteger("Weapon", 5);
  EXPECT_EQ(a->GetInteger("Weapon"), 5);

  a->SetFloat("Nope", 1.0f);
  a->SetFloat("Nope", 2.0f);
  a->SetFloat("Weapon", 1.0f);  // wrong type
  // One warning stands for both writes to Nope and one for the float write to the integer Weapon.
  // The count is taken before the GetFloat below, so it concerns the setters alone.
  EXPECT_EQ(log().Count(LogType::Warning), 2);
  EXPECT_FLOAT_EQ(a->GetFloat("Nope"), 0.0f);
  EXPECT_EQ(a->GetInteger("Weapon"), 5);

  // Weapon was last set to 5, and the refused float write left it there, so reading 2 can only
  // come from the parameter being rebuilt from the controller.
  a->Rebind();
  EXPECT_EQ(a->GetInteger("Weapon"), 2) << "rebinding restores defaults";
}

TEST_F(AnimatorTest, TriggerIsConsumedOnceByTheTransitionUsingIt) {
  Animator* a = MakeAnimator();
  a->SetTrigger("Jump");
  EXPECT_TRUE(a->IsTriggerSet("Jump"));
  // The trigger is cleared when the transition starts, not when its fade ends: after this step
  // Jump is still only the next state, yet the trigger already reads as unset.
  Step(0.05f);
  EXPECT_FALSE(a->IsTriggerSet("Jump")) << "consumed by the transition";
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Jump"));
  // Together with the first step these make 0.15 s, past the 0.1 s fade, so Jump has become the
  // current state.
  Step(0.05f);
  Step(0.05f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));

  int jumpsEntered = 0;
  // Starts true because Jump is current at this point; otherwise the loop would count the jump
  // already under way as a new one. Forty steps of 0.05 s cover 2 s, well past Jump's 0.5 s, so a
  // trigger that was left set would show up as a second entry.
  bool wasJump = true;
  for (int i = 0; i < 40; ++i) {
    Step(0.05f);
    const bool isJump =
        a->GetCurrentAnimatorStateInfo(0).IsName("Jump") || a->GetNextAnimatorStateInfo(0).IsName("Jump");
    if (isJump && !wasJump) ++jumpsEntered;
    wasJump = isJump;
  }
  EXPECT_EQ(jumpsEntered, 0) << "one trigger, one jump";
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "back to idle at the jump's exit time";

  a->SetTrigger("Jump");
  a->ResetTrigger("Jump");
  Step(0.05f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "a reset trigger fires nothing";
}

TEST_F(AnimatorTest, ConditionsOnFloatsAndBoolsGateTransitions) {
  Animator* a = MakeAnimator();
  // Speed alone satisfies the first condition of the change to Run, so the state stays put only
  // because Grounded is false. Setting it true afterwards, with Speed untouched, lets the same
  // transition start on the next step.
  a->SetBool("Grounded", false);
  a->SetFloat("Speed", 1.0f);
  Step(0.05f);
  EXPECT_FALSE(a->IsInTransition(0)) << "every condition must hold";
  a->SetBool("Grounded", true);
  Step(0.05f);
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
}

TEST_F(AnimatorTest, IkCallbackRunsOncePerFramePerIkLayerAfterTheUpdate) {
  Animator* a = MakeAnimator();
  IkProbe* probe = a->gameObject()->AddComponent<IkProbe>();
  // Two more listeners mark the limits of the pass: a disabled one on the same object and an
  // enabled one on another object. Neither may be called.
  IkProbe* disabled = a->gameObject()->AddComponent<IkProbe>();
  disabled->SetEnabled(false);
  GameObject* other = GameObject::Create("Other");
  IkProbe* elsewhere = other->AddComponent<IkProbe>();

  for (int i = 0; i < 5; ++i) Step();
  // Five steps call the probe five times for each of the two IK layers. The base layer must not
  // appear as a key, and the animator's own total is 5 × 2 = 10.
  EXPECT_EQ(probe->calls, (std::map<int, int>{{1, 5}, {2, 5}}));
  EXPECT_EQ(probe->lastFrame, Time::frameCount());
  EXPECT_TRUE(disabled->calls.empty());
  EXPECT_TRUE(elsewhere->calls.empty()) << "only the animator's own object";
  EXPECT_EQ(a->ikPassCount(), 10);

  EXPECT_EQ(a->GetIKPosition(AvatarIKGoal::LeftHand), Vector3(1, 2, 2)) << "the last layer's values";
  EXPECT_FLOAT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f) << "weights are clamped";
  EXPECT_EQ(a->GetIKRotation(AvatarIKGoal::LeftHand), Quaternion::Euler(0, 90, 0));
  EXPECT_FLOAT_EQ(a->GetIKRotationWeight(AvatarIKGoal::LeftHand), 0.25f);

  // The animator keeps its controller and its listeners while disabled, so the unchanged count of
  // 5 comes from the component not being advanced at all.
  a->SetEnabled(false);
  Step();
  EXPECT_EQ(probe->calls[1], 5) << "a disabled animator does not advance";
}

class BoneBender : public Behaviour {
  ZOR_COMPONENT(BoneBender)
 public:
  bool bend = true;
  void OnAnimatorIK(int layer) override {
    // Asking in one layer only keeps it to a single request per frame, although the callback runs
    // for two layers.
    if (bend && layer == 1)
      GetComponent<Animator>()->SetBoneLocalRotation(HumanBodyBones::Chest, Quaternion::Euler(0, 0, 15));
  }
};

TEST_F(AnimatorTest, HumanoidBonesResolveToNamedChildrenAndOverridesApplyAfterThePass) {
  Animator* a = MakeAnimator();
  Transform* root = a->transform();
  GameObject* hips = GameObject::Create("Hips", root);
  GameObject* spine = GameObject::Create("Spine", hips->transform());
  GameObject* chest = GameObject::Create("Chest", spine->transform());
  GameObject* hand = GameObject::Create("R_Hand", chest->transform());
  // Rigs may have parts switched off, and the lookup must still find them; the hand is asked for
  // by its mapped name further down.
  hand->SetActive(false);

  EXPECT_FALSE(a->isHuman());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Hips), nullptr) << "not humanoid: no bones";

  auto avatar = Avatar::CreateHumanoid();
  // The bone is called R_Hand in this rig, so the lookup has to go through the avatar's mapping
  // and not through the bone's own name.
  avatar->SetBoneName(HumanBodyBones::RightHand, "R_Hand");
  a->SetAvatar(avatar);
  ASSERT_TRUE(a->isHuman());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Chest), chest->transform());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::RightHand), hand->transform()) << "inactive bones resolve too";
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::UpperChest), nullptr) << "the rig lacks it";
  EXPECT_EQ(HumanBoneName(HumanBodyBones::LeftThumbProximal), "LeftThumbProximal");

  // Neither identity nor the override's angle, so the three outcomes can be told apart: the bone
  // untouched, overridden, or reset to no rotation.
  const Quaternion rest = Quaternion::Euler(0, 30, 0);
  chest->transform()->SetLocalRotation(rest);
  BoneBender* bender = a->gameObject()->AddComponent<BoneBender>();
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), Quaternion::Euler(0, 0, 15));
  // The second override must replace the first. The rest pose is put back at the start of a step
  // before a new override is applied, so the remembered pose stays the 30 degree one and does not
  // become the 15 degree one written last frame.
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), Quaternion::Euler(0, 0, 15)) << "set again: not compounded";
  bender->bend = false;
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), rest) << "an override lasts one frame";

  bender->bend = true;
  Step();
  bender->bend = false;
  // The animator puts the old rotation back only while the bone still holds what it wrote. This
  // write changes the bone in between, so the next step must leave it at 5 degrees instead of
  // returning it to the rest pose.
  chest->transform()->SetLocalRotation(Quaternion::Euler(5, 0, 0));  // written by the game after the override
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), Quaternion::Euler(5, 0, 0)) << "a later write is kept";
}

TEST_F(AnimatorTest, ControllersLoadByPathAndCanBeCleared) {
  Resources::RegisterAsset("Animation/Character", MakeController());
  GameObject* go = GameObject::Create("C");
  Animator* a = go->AddComponent<Animator>();
  EXPECT_FALSE(a->isInitialized());
  EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).valid);
  // A failed load leaves the animator as it was, here without a controller, and the warning names
  // the path that was asked for.
  EXPECT_FALSE(a->LoadController("Animation/Missing"));
  EXPECT_TRUE(log().Contains("no controller at 'Animation/Missing'", LogType::Warning));

  ASSERT_TRUE(a->LoadController("Animation/Character"));
  EXPECT_EQ(a->layerCount(), 3);
  EXPECT_EQ(a->GetLayerName(1), "UpperBody");
  EXPECT_EQ(a->GetLayerIndex("Hands"), 2);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1.0f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.4f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 1.0f) << "default weights are clamped";
  a->SetLayerWeight(0, 0.2f);
  a->SetLayerWeight(1, 0.9f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1.0f) << "the base layer always weighs 1";
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.9f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("UpperBody.Aim")) << "the named default state";

  // Clearing the controller removes the layers too, so the index 0 used just below is out of
  // range. The request and the step must both cope with that, and the request leaves a warning.
  a->SetRuntimeAnimatorController(nullptr);
  EXPECT_EQ(a->layerCount(), 0);
  a->CrossFadeInFixedTime("Base Layer.Run", 0.1f, 0);
  Step();
  EXPECT_TRUE(log().Contains("has no controller", LogType::Warning));
}

/// Notes each IK callback in a shared log; may attach a newcomer or destroy a neighbour from inside the pass.
class IkRecorder : public Behaviour {
  ZOR_COMPONENT(IkRecorder)
 public:
  // Must be set before a pass reaches the component, as the callback writes through it without a
  // check. That is why the tests assign it in the same statement as AddComponent.
  std::vector<std::pair<IkRecorder*, int>>* log = nullptr;
  bool spawnOnce = false;
  IkRecorder* destroyOnce = nullptr;
  void OnAnimatorIK(int layer) override {
    log->emplace_back(this, layer);
    if (spawnOnce) {
      // Cleared before the newcomer is added, so the call for layer 2 in the same step does not
      // add another one.
      spawnOnce = false;
      gameObject()->AddComponent<IkRecorder>()->log = log;
    }
    // Taking the pointer out first means the victim is asked for once only, although this callback
    // runs for both IK layers. The victim may come earlier or later in the list, or be the
    // recorder itself.
    if (IkRecorder* victim = std::exchange(destroyOnce, nullptr)) Destroy(victim);
  }
};

TEST_F(AnimatorTest, KeptIkTargetsCallWhatAListMadeAfreshEachLayerWould) {
  Animator* a = MakeAnimator();
  GameObject* go = a->gameObject();
  std::vector<std::pair<IkRecorder*, int>> log;
  // The fixed seed makes a failure repeatable, and the trace of the frame number tells where in
  // the sequence it happened.
  std::mt19937 rng(9);
  // Recorders marked for destruction can still hang on the object until the end of the frame, so
  // they are filtered out here. The order of the result is the object's component order, which is
  // also the order in which calls are expected.
  const auto recorders = [go] {
    std::vector<IkRecorder*> out;
    go->ForEachComponent([&out](Component* c) {
      if (auto* r = dynamic_cast<IkRecorder*>(c); r && !r->IsDestroyed()) out.push_back(r);
    });
    return out;
  };
  for (int i = 0; i < 3; ++i) go->AddComponent<IkRecorder>()->log = &log;
  for (int frame = 0; frame < 300; ++frame) {
    SCOPED_TRACE(frame);
    std::vector<IkRecorder*> live = recorders();
    // Six kinds of change and one idle outcome. The idle frames matter as well: with nothing
    // changed, the animator may reuse its kept target list, and the calls must still come out the
    // same.
    switch (rng() % 7) {
      case 0:
        go->AddComponent<IkRecorder>()->log = &log;
        break;
      case 1:
        if (!live.empty()) Destroy(live[rng() % live.size()]);
        break;
      case 2:
        if (!live.empty()) DestroyImmediate(live[rng() % live.size()]);
        break;
      case 3:
        if (!live.empty()) live[rng() % live.size()]->SetEnabled(rng() % 2 == 0);
        break;
      case 4:
        if (!live.empty()) live[rng() % live.size()]->spawnOnce = true;
        break;
      case 5:
        // The two draws may land on the same recorder, in which case it destroys itself from
        // within its own callback.
        if (live.size() >= 2) live[rng() % live.size()]->destroyOnce = live[rng() % live.size()];
        break;
      default:
        break;
    }
    // The plain way, worked out beforehand: each IK layer lists the object's live components afresh and calls the
    // enabled ones still alive when their turn comes.
    std::vector<std::pair<IkRecorder*, int>> expected;
    // A copy of what each recorder will do, taken before the step. The callbacks reset their own
    // flags while they run, so the flags could not be read afterwards.
    struct Model {
      IkRecorder* r;
      bool enabled, spawn;
      IkRecorder* victim;
    };
    std::vector<Model> model;
    // Lists the recorders again rather than reusing the list from above, because the change just
    // made may have added one or freed one.
    for (IkRecorder* r : recorders()) model.push_back({r, r->enabled(), r->spawnOnce, r->destroyOnce});
    std::unordered_set<IkRecorder*> dead;
    int spawned = 0;
    // These are the two layers with an IK pass. The flags act in layer 1 only, since the first
    // call uses them up; their effects, a dead victim or a newcomer, carry over into layer 2.
    for (int layer : {1, 2}) {
      for (const Model& m : model) {
        // With three recorders A, B and C where A destroys C, the expected calls are A1, B1, A2,
        // B2. If C destroys A instead, A has already had its turn in layer 1 and is missing only
        // from layer 2: A1, B1, C1, B2, C2.
        if (dead.count(m.r) || !m.enabled) continue;
        expected.emplace_back(m.r, layer);
        if (layer == 1 && m.spawn) ++spawned;
        if (layer == 1 && m.victim) dead.insert(m.victim);
      }
      // Newcomers join from the next layer on; they are matched by place below.
      for (; spawned > 0; --spawned) model.push_back({nullptr, true, false, nullptr});
    }
    log.clear();
    Step();
    // A disabled recorder was never called and still holds its pointer. Dropping it here keeps a
    // later frame from following it to a component that has been freed in the meantime.
    for (IkRecorder* r : recorders()) r->destroyOnce = nullptr;  // a victim may be freed before its turn comes
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].second, expected[i].second) << "call " << i;
      // Newcomers have no known address when the expectation is built, so they stand in it as null
      // and are checked by layer and position only.
      if (expected[i].first) EXPECT_EQ(log[i].first, expected[i].first) << "call " << i;
    }
  }
}

/// Does not handle the IK callback; counts its updates so that it is a live component all the same.
class IkBystander : public Behaviour {
  ZOR_COMPONENT(IkBystander)
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

/// Destroys the animator of its object from inside the IK callback, once armed.
class AnimatorKiller : public Behaviour {
  ZOR_COMPONENT(AnimatorKiller)
 public:
  std::vector<std::pair<IkRecorder*, int>>* log = nullptr;
  bool immediate = false;
  bool armed = false;
  void OnAnimatorIK(int layer) override {
    // A null entry stands for this component in the log, whose element type only has room for
    // recorders.
    log->emplace_back(nullptr, layer);
    // The flag is dropped as it is read, so an armed killer acts in one callback only; unarmed, it
    // just leaves its mark.
    if (!std::exchange(armed, false)) return;
    Animator* a = GetComponent<Animator>();
    if (immediate) {
      DestroyImmediate(a);
    } else {
      Destroy(a);
    }
  }
};

TEST_F(AnimatorTest, IkPassCallsOnlyHandlersInTheOrderAFullPassGives) {
  Animator* a = MakeAnimator();
  GameObject* go = a->gameObject();
  std::vector<std::pair<IkRecorder*, int>> log;
  std::mt19937 rng(21);
  // Handlers and bystanders interleaved; the bystanders learn nothing but must not disturb the order.
  for (int i = 0; i < 4; ++i) {
    // A bystander sits before every recorder, so leaving the bystanders out of the callback round
    // must not shift or skip the recorders between them.
    go->AddComponent<IkBystander>();
    go->AddComponent<IkRecorder>()->log = &log;
  }
  const auto handlers = [go] {
    std::vector<IkRecorder*> out;
    go->ForEachComponent([&out](Component* c) {
      if (auto* r = dynamic_cast<IkRecorder*>(c); r && !r->IsDestroyed() && r->enabled()) out.push_back(r);
    });
    return out;
  };
  for (int frame = 0; frame < 200; ++frame) {
    SCOPED_TRACE(frame);
    std::vector<Component*> all;
    // Collects what may be destroyed at random. The transform and the animator are left out, as
    // the test needs both until its last frame.
    go->ForEachComponent([&all, go](Component* c) {
      if (c != go->transform() && !dynamic_cast<Animator*>(c) && !c->IsDestroyed()) all.push_back(c);
    });
    switch (rng() % 6) {
      case 0:
        go->AddComponent<IkRecorder>()->log = &log;
        break;
      case 1:
        go->AddComponent<IkBystander>();
        break;
      case 2:
        if (!all.empty()) Destroy(all[rng() % all.size()]);
        break;
      case 3:
        if (!all.empty()) DestroyImmediate(all[rng() % all.size()]);
        break;
      case 4:
        // Switches each recorder over with a chance of one in three, so several can change in a
        // single frame. Enabling and disabling alter who is called without altering which
        // components the object has.
        for (Component* c : all)
          if (auto* r = dynamic_cast<IkRecorder*>(c); r && rng() % 3 == 0) r->SetEnabled(!r->enabled());
        break;
      default:
        break;
    }
    // A full pass calls every enabled live handler, in the object's order, once per IK layer.
    std::vector<std::pair<IkRecorder*, int>> expected;
    // Taken after the change, and used for both layers, because nothing in this test adds, removes
    // or switches a component while the pass is running.
    const std::vector<IkRecorder*> live = handlers();
    for (int layer : {1, 2})
      for (IkRecorder* r : live) expected.emplace_back(r, layer);
    log.clear();
    Step();
    // Compares addresses, layers and order at once: two recorders called in the wrong order fail
    // just as a missing call does.
    EXPECT_EQ(log, expected);
  }
  int updates = 0;
  go->ForEachComponent([&updates](Component* c) {
    if (auto* b = dynamic_cast<IkBystander*>(c)) updates += b->updates;
  });
  EXPECT_GT(updates, 0) << "the bystanders keep their other callbacks";
}

TEST_F(AnimatorTest, IkPassStopsWhenACallbackDestroysTheAnimator) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    Animator* a = MakeAnimator();
    GameObject* go = a->gameObject();
    std::vector<std::pair<IkRecorder*, int>> log;
    go->AddComponent<IkBystander>();
    auto* first = go->AddComponent<IkRecorder>().get();
    first->log = &log;
    auto* killer = go->AddComponent<AnimatorKiller>().get();
    killer->log = &log;
    killer->immediate = immediate;
    auto* last = go->AddComponent<IkRecorder>().get();
    last->log = &log;
    // A first step with the killer unarmed sets the baseline, and lets the animator learn which
    // components handle the callback before the step that matters.
    Step();  // the bystander is known for what it is from here on
    using Calls = std::vector<std::pair<IkRecorder*, int>>;
    EXPECT_EQ(log, (Calls{{first, 1}, {nullptr, 1}, {last, 1}, {first, 2}, {nullptr, 2}, {last, 2}}));
    log.clear();
    killer->armed = true;
    Step();
    // The pass ends in the middle of layer 1: the recorder after the killer is not called, and
    // layer 2 does not begin. This must hold for both ways of destroying, even though a plain
    // Destroy leaves the object in memory until later in the frame.
    EXPECT_EQ(log, (Calls{{first, 1}, {nullptr, 1}})) << "nothing runs after the animator is gone";
    log.clear();
    Step();
    EXPECT_TRUE(log.empty());
    // The components point at this round's log, so they go before it does.
    DestroyImmediate(go);
  }
}

/// The bone lookup done afresh: the first transform at or below `from`, in hierarchy order, with the name.
Transform* FirstNamed(Transform* from, const std::string& name) {
  // Without this test an empty bone name would match the first object that has an empty name,
  // where the answer should be that the rig lacks the bone.
  if (name.empty()) return nullptr;
  // An object is tried before anything below it, and a child's whole branch before the next
  // sibling. When two objects share a name, this order decides which of them is the bone.
  if (from->gameObject()->name() == name) return from;
  for (Transform* c : from->children())
    if (Transform* f = FirstNamed(c, name)) return f;
  return nullptr;
}

TEST_F(AnimatorTest, BoneLookupsMatchAFreshSearchUnderRandomRigChanges) {
  Animator* a = MakeAnimator();
  auto avatar = Avatar::CreateHumanoid();
  a->SetAvatar(avatar);
  GameObject* outside = GameObject::Create("Outside");
  // Names drawn from a few bones' so that renames move bones between answers, plus names no bone uses.
  const std::vector<std::string> names = {"Hips", "Spine", "Chest", "RightHand", "LeftHand", "Head", "Prop", "Hand"};
  const std::vector<HumanBodyBones> bones = {HumanBodyBones::Hips, HumanBodyBones::Spine, HumanBodyBones::Chest,
                                             HumanBodyBones::RightHand, HumanBodyBones::LeftHand,
                                             HumanBodyBones::Head};
  std::vector<GameObject*> nodes;
  for (int i = 0; i < 12; ++i) {
    // Object i hangs below object i / 2, so 2 and 3 share the parent 1, and 4 and 5 share the
    // parent 2. Twelve objects over eight names give the first four names twice, so the order of
    // the search matters from the start.
    Transform* parent = nodes.empty() ? a->transform() : nodes[nodes.size() / 2]->transform();
    nodes.push_back(GameObject::Create(names[static_cast<std::size_t>(i) % names.size()], parent));
  }
  std::mt19937 rng(34);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 600; ++round) {
    // Drops the entries that a destruction in the previous round set to null, so the picks below
    // always reach an object.
    std::erase_if(nodes, [](GameObject* g) { return g == nullptr; });
    switch (pick(8)) {
      case 0:
        nodes.push_back(GameObject::Create(names[pick(names.size())],
                                           nodes.empty() ? a->transform() : nodes[pick(nodes.size())]->transform()));
        break;
      case 1:
        if (!nodes.empty()) nodes[pick(nodes.size())]->SetName(names[pick(names.size())]);
        break;
      case 2:
        if (!nodes.empty()) {
          Transform* t = nodes[pick(nodes.size())]->transform();
          // One move in four goes outside the rig and takes its bones out of reach, one in four
          // goes straight below the animator (3/4 × 1/3), and the remaining half goes below a
          // random object, which may itself lie outside already.
          Transform* to = pick(4) == 0 ? outside->transform()
                          : pick(3) == 0 ? a->transform()
                                         : nodes[pick(nodes.size())]->transform();
          t->SetParent(to);  // refused when `to` lies below `t`
        }
        break;
      case 3:
        if (!nodes.empty()) {
          Transform* t = nodes[pick(nodes.size())]->transform();
          // Reordering siblings changes no name and no parent, yet it can change which of two
          // objects with the same name comes first.
          t->SetSiblingIndex(static_cast<int>(pick(4)));
        }
        break;
      case 4:
        // Keeps the rig from dying out: with four objects or fewer, nothing is destroyed.
        if (!nodes.empty() && nodes.size() > 4) {
          const std::size_t at = pick(nodes.size());
          GameObject* doomed = nodes[at];
          // What lies below goes with it.
          for (GameObject*& g : nodes)
            if (g && g->transform()->IsChildOf(doomed->transform())) g = nullptr;
          // The entries are cleared before this, while the hierarchy can still be asked what lies
          // below the doomed object; afterwards the pointers might no longer be usable.
          pick(2) == 0 ? DestroyImmediate(doomed) : Destroy(doomed);
        }
        break;
      case 5:
        // Changes the answer without touching the rig at all, so a kept lookup has to compare the
        // bone's name as well as the state of the hierarchy.
        avatar->SetBoneName(bones[pick(bones.size())], names[pick(names.size())]);
        break;
      case 6:
        Step();
        break;
      default:
        // The animator's own object takes part in the search, and comes first in it, so renaming
        // it can take a bone away from everything below. It is done rarely to keep it from hiding
        // the other changes.
        if (pick(10) == 0) a->gameObject()->SetName(names[pick(names.size())]);
        break;
    }
    for (HumanBodyBones bone : bones) {
      // Asking for all six bones after every round means the next change always meets lookups that
      // are already kept, which is where an outdated answer would show.
      ASSERT_EQ(a->GetBoneTransform(bone), FirstNamed(a->transform(), avatar->BoneName(bone)))
          << "round " << round << ", bone " << HumanBoneName(bone);
    }
  }
  a->SetAvatar(nullptr);
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Hips), nullptr) << "not humanoid any more";
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

/// On its animator's object: records the animator's IK pass (its first IK layer) by number, then does what it was
/// told to another animator's object.
class StepMeddler : public Behaviour {
  ZOR_COMPONENT(StepMeddler)
 public:
  // The test turns a random number from 0 to 7 into one of these, so a new entry also needs the
  // range of that draw changed.
  enum class Act { None, DestroyNow, Destroy, Deactivate, Activate, Disable, Enable, Spawn };
  std::vector<int>* log = nullptr;
  int number = 0;
  Act act = Act::None;
  Animator* victim = nullptr;
  std::vector<Animator*>* spawned = nullptr;
  void OnAnimatorIK(int layer) override {
    // The object's animator has two IK layers; answering only the first gives one log entry and at
    // most one act per step.
    if (layer != 1) return;
    log->push_back(number);
    // Victim and act are both taken out before anything happens, so each plan is carried out once
    // and nothing is read from this component after the act may have changed it.
    Animator* v = std::exchange(victim, nullptr);
    switch (std::exchange(act, Act::None)) {
      case Act::DestroyNow: DestroyImmediate(v->gameObject()); break;
      case Act::Destroy: Destroy(v->gameObject()); break;
      case Act::Deactivate: v->gameObject()->SetActive(false); break;
      case Act::Activate: v->gameObject()->SetActive(true); break;
      case Act::Disable: v->SetEnabled(false); break;
      case Act::Enable: v->SetEnabled(true); break;
      case Act::Spawn: {
        Animator* a = GameObject::Create("Spawned")->AddComponent<Animator>();
        // The new animator gets a controller with IK layers, so if it were wrongly advanced in
        // this step its pass count would move. It has no meddler yet; the test attaches one before
        // the next frame.
        a->SetRuntimeAnimatorController(v->runtimeAnimatorController());
        spawned->push_back(a);
        break;
      }
      case Act::None: break;
    }
  }
};

/// Reads, after the presentation step and before the destruction step, how many IK passes the watched animators have
/// run (one destroyed during the frame is still readable then).
class StepWatcher : public Behaviour {
  ZOR_COMPONENT(StepWatcher)
 public:
  std::vector<Animator*> watched;
  std::vector<int> counts;
  void LateUpdate() override {
    // Rebuilt every frame in the order of the watched list, so that entry k of one belongs to
    // entry k of the other.
    counts.clear();
    for (Animator* a : watched) counts.push_back(a->ikPassCount());
  }
};

TEST_F(AnimatorTest, PresentationStepAdvancesWhatAListMadeAtItsStartWould) {
  StepWatcher* watcher = GameObject::Create("Watcher")->AddComponent<StepWatcher>().get();
  std::vector<int> log;
  std::vector<Animator*> spawned;
  // These references turn false once their component is destroyed, which is how the test finds out
  // who is still alive.
  struct Entry {
    Ref<Animator> animator;
    Ref<StepMeddler> meddler;
  };
  std::vector<Entry> all;
  const auto add = [&](Animator* a) {
    Ref<StepMeddler> m = a->gameObject()->AddComponent<StepMeddler>();
    m->log = &log;
    // The number is the entry's index. Entries are never removed, so a number in the log keeps
    // naming the same animator after others have gone.
    m->number = static_cast<int>(all.size());
    m->spawned = &spawned;
    all.push_back({a, m});
  };
  for (int i = 0; i < 12; ++i) add(MakeAnimator());
  std::mt19937 rng(77);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int frame = 0; frame < 400; ++frame) {
    SCOPED_TRACE(frame);
    for (Animator* a : std::exchange(spawned, {})) add(a);
    std::vector<std::size_t> alive;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].animator) alive.push_back(i);
    // Tops up a thinned-out scene and goes on to the next frame without stepping, so that there
    // are always enough animators to act on one another.
    if (alive.size() < 6) {
      for (int k = 0; k < 4; ++k) add(MakeAnimator());
      continue;
    }
    // Now and then, outside the step, switch some on or off.
    for (int k = 0; k < 2; ++k) {
      Entry& e = all[alive[pick(alive.size())]];
      if (pick(3) == 0) e.animator->gameObject()->SetActive(pick(2) == 0);
      if (pick(3) == 0) e.animator->SetEnabled(pick(2) == 0);
    }
    // What each one does to another during the step.
    for (std::size_t i : alive) {
      // About half of the meddlers, 7/12 × 7/8 or 49 in 96, get a real act; the others only log
      // their turn.
      all[i].meddler->act = static_cast<StepMeddler::Act>(pick(12) < 7 ? pick(8) : 0);
      all[i].meddler->victim = all[alive[pick(alive.size())]].animator;
      // Destroying its own object at once would remove the component whose callback is still
      // running. The delayed Destroy on itself stays allowed.
      if (all[i].meddler->victim == all[i].animator && all[i].meddler->act == StepMeddler::Act::DestroyNow) {
        all[i].meddler->act = StepMeddler::Act::None;
      }
    }
    // The plain way: the animators findable at the step's start, in creation order, each advanced when its turn
    // comes if it is still alive, switched on and active then.
    struct Model {
      std::size_t index;
      bool destroyed, active, enabled;
    };
    std::vector<Model> model;
    for (std::size_t i : alive) {
      Animator* a = all[i].animator;
      // An inactive object is left out altogether, while a disabled animator is listed with its
      // flag off, because an earlier animator may enable it before its turn comes.
      if (a->gameObject()->activeInHierarchy()) model.push_back({i, false, true, a->enabled()});
    }
    // Maps an animator back to its turn, so an act can be applied to the victim's entry. A victim
    // that is missing here was inactive when the step began.
    std::map<const Animator*, std::size_t> place;
    for (std::size_t k = 0; k < model.size(); ++k) place[all[model[k].index].animator] = k;
    std::vector<int> expected;
    std::vector<int> advanced(model.size(), 0);
    for (std::size_t k = 0; k < model.size(); ++k) {
      Model& m = model[k];
      // The flags are read when the turn comes, not when the step begins. If animator 2 disables
      // animator 5, number 5 is skipped; if 5 disables 2, then 2 has already run and nothing
      // changes in this step.
      if (m.destroyed || !m.active || !m.enabled) continue;
      expected.push_back(static_cast<int>(m.index));
      advanced[k] = 1;
      StepMeddler* s = all[m.index].meddler;
      // A spawned animator cannot be in the list made at the start of the step, so it changes
      // nothing that is expected here.
      if (s->act == StepMeddler::Act::None || s->act == StepMeddler::Act::Spawn) continue;
      const auto it = place.find(s->victim);
      if (it == place.end()) continue;  // not listed: never advanced this step
      Model& v = model[it->second];
      switch (s->act) {
        case StepMeddler::Act::DestroyNow:
        // Both ways of destroying count the same: whoever is marked before its turn is not
        // advanced, even if its memory lives on until the end of the frame.
        case StepMeddler::Act::Destroy: v.destroyed = true; break;
        case StepMeddler::Act::Deactivate: v.active = false; break;
        case StepMeddler::Act::Activate: v.active = true; break;
        case StepMeddler::Act::Disable: v.enabled = false; break;
        case StepMeddler::Act::Enable: v.enabled = true; break;
        default: break;
      }
    }
    log.clear();
    watcher->watched.clear();
    std::vector<int> before;
    for (const Model& m : model) {
      watcher->watched.push_back(all[m.index].animator);
      // Only the difference over the step tells whether an animator ran, since the counts keep
      // growing from frame to frame.
      before.push_back(all[m.index].animator->ikPassCount());
    }
    Step();
    ASSERT_EQ(log, expected);
    ASSERT_EQ(watcher->counts.size(), model.size());
    for (std::size_t k = 0; k < model.size(); ++k) {
      // The log shows whose meddler was called; the counts come from the animators themselves.
      // Checking both also catches an animator that ran its pass without reaching its meddler.
      ASSERT_EQ(watcher->counts[k] > before[k] ? 1 : 0, advanced[k]) << "animator " << model[k].index;
    }
  }
}

// ---- culling ----

/// Draws a box of `size` round its object's origin.
class BoxRenderer final : public Renderer {
  ZOR_COMPONENT(BoxRenderer)
 public:
  Vector3 size = Vector3::one();
  // Worked out on every call, so a new size changes the bounds at once without any transform
  // moving or any component being replaced.
  Bounds localBounds() const override { return Bounds(Vector3::zero(), size); }
};

/// A camera on its own object, looking along +z from the origin unless placed: 60 degrees, square, clipping at 0.3
/// and 100.
Camera* MakeCamera(Transform* parent = nullptr, const Vector3& position = Vector3::zero(),
                   const Vector3& euler = Vector3::zero()) {
  GameObject* go = GameObject::Create("Camera", parent);
  go->transform()->SetPositionAndRotation(position, Quaternion::Euler(euler));
  Camera* c = go->AddComponent<Camera>();
  // A square view makes the half-width equal the half-height. At 60 degrees and 10 units ahead
  // that is 10 × tan 30°, or 5.77, the figure the side cases below are built around.
  c->SetAspect(1.0f);
  c->SetNearClipPlane(0.3f);
  c->SetFarClipPlane(100.0f);
  return c;
}

/// A box renderer on a new object at `position` (world).
BoxRenderer* MakeBox(Transform* parent, const Vector3& position, const Vector3& size = Vector3::one()) {
  GameObject* go = GameObject::Create("Box", parent);
  // Set after parenting and in world space, so the box ends up at the given place wherever its
  // parent is.
  go->transform()->SetPosition(position);
  BoxRenderer* r = go->AddComponent<BoxRenderer>();
  r->size = size;
  return r;
}

TEST_F(AnimatorTest, AnAnimatorIsInViewWhenACameraSeesOneOfItsRenderers) {
  // Each case builds cameras and renderers under its own root; the rig (a culling animator with an IK listener)
  // tells by its IK pass whether it counted as in view.
  struct Case {
    const char* name;
    std::function<void(Transform* root, GameObject* rig)> build;
    bool inView;
  };
  const Vector3 ahead(0, 0, 10), away(0, 0, -10);
  // The view box is a quarter larger than the drawn one, so a unit box reaches 0.625 from its
  // centre, not 0.5. At 101 ahead its near face is at 100.375, still past the far plane of 100; at
  // 100.4 it is at 99.775 and counts as seen. New cases near a plane must allow for this.
  const std::vector<Case> cases = {
      {"in front", [&](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), ahead); },
       true},
      {"behind", [&](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), away); },
       false},
      {"beyond the far plane",
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {0, 0, 101}); }, false},
      {"straddling the far plane",
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {0, 0, 100.4f}); }, true},
      {"nearer than the near plane",
       [](Transform* root, GameObject* rig) {
         MakeCamera(root);
         // Grown by a quarter, the box reaches 0.125 from its centre, so its far face lies at
         // 0.225, short of the near plane at 0.3.
         MakeBox(rig->transform(), {0, 0, 0.1f}, Vector3::one() * 0.2f);
       },
       false},
      {"straddling the near plane",
       [](Transform* root, GameObject* rig) {
         MakeCamera(root);
         // The same box a little further on ends at 0.25 + 0.125 = 0.375, past the near plane.
         MakeBox(rig->transform(), {0, 0, 0.25f}, Vector3::one() * 0.2f);
       },
       true},
      {"left of the view",
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {-7, 0, 10}); }, false},
      {"straddling the left plane",  // the plane is 5.77 to the left at 10 ahead
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {-6, 0, 10}); }, true},
      {"above the view",
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {0, 7, 10}); }, false},
      {"straddling the bottom plane",
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {0, -6, 10}); }, true},
      {"a wide view takes in the side",
       [](Transform* root, GameObject* rig) {
         MakeCamera(root)->SetAspect(2.0f);
         // The place that counts as left of the view in the square case. Doubling the aspect
         // widens the half-width at this depth from 5.77 to about 11.5 and takes it in.
         MakeBox(rig->transform(), {-7, 0, 10});
       },
       true},
      {"a turned and moved camera",
       [](Transform* root, GameObject* rig) {
         MakeCamera(root, {5, 0, 0}, {0, 90, 0});  // looks along +x
         MakeBox(rig->transform(), {15, 0, 0});
       },
       true},
      {"behind a turned and moved camera",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root, {5, 0, 0}, {0, 90, 0});
         MakeBox(rig->transform(), ahead);  // 5 behind its plane of sight, 10 to its left
       },
       false},
      {"orthographic takes in what perspective leaves out",
       [](Transform* root, GameObject* rig) {
         Camera* c = MakeCamera(root);
         c->SetOrthographic(true);
         c->SetOrthographicSize(5.0f);
         // An orthographic view is 5 units high to either side at any depth, so height 4 fits. In
         // perspective the half-height at depth 1 is only about 0.58, and the next case, with the
         // same box, is out of view.
         MakeBox(rig->transform(), {0, 4, 1});
       },
       true},
      {"perspective leaves it out",
       [](Transform* root, GameObject* rig) { MakeCamera(root); MakeBox(rig->transform(), {0, 4, 1}); }, false},
      {"orthographic, beside the view",
       [](Transform* root, GameObject* rig) {
         Camera* c = MakeCamera(root);
         c->SetOrthographic(true);
         c->SetOrthographicSize(5.0f);
         // The grown box begins at 7 - 0.625 = 6.375, outside the half-width of 5.
         MakeBox(rig->transform(), {7, 0, 10});
       },
       false},
      {"orthographic, behind",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root)->SetOrthographic(true);
         MakeBox(rig->transform(), away);
       },
       false},
      {"culling mask without the layer",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root)->SetCullingMask(~(1 << 9));
         // The layer is set after the box is made but before the step, so it is in place when the
         // animator first takes the layers of its renderers.
         MakeBox(rig->transform(), ahead)->gameObject()->SetLayer(9);
       },
       false},
      {"culling mask with the layer",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root)->SetCullingMask(1 << 9);
         MakeBox(rig->transform(), ahead)->gameObject()->SetLayer(9);
       },
       true},
      {"a disabled renderer in view",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root);
         MakeBox(rig->transform(), ahead)->SetEnabled(false);
         // This second renderer is needed: without any enabled renderer the rig would count as in
         // view, and the case would no longer show that the disabled one is ignored.
         MakeBox(rig->transform(), away);
       },
       false},
      {"a renderer in view on an inactive object",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root);
         GameObject* hidden = GameObject::Create("Hidden", rig->transform());
         MakeBox(hidden->transform(), ahead);
         hidden->SetActive(false);
         // As with the disabled renderer, an enabled one out of view has to remain, or the rig
         // would have nothing to draw and animate regardless.
         MakeBox(rig->transform(), away);
       },
       false},
      {"a renderer in view further down the rig",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root);
         // One box is wrapped round both parts, from about 10 behind the camera to 10 ahead, and
         // it is seen as soon as any of it lies in the view.
         MakeBox(rig->transform(), away);
         GameObject* arm = GameObject::Create("Arm", rig->transform());
         MakeBox(arm->transform(), ahead);
       },
       true},
      {"a disabled camera that would see it",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root)->SetEnabled(false);
         // An enabled camera facing away keeps the scene from having no camera at all, which would
         // count as in view whatever the disabled one could see.
         MakeCamera(root, {0, 0, 0}, {0, 180, 0});
         MakeBox(rig->transform(), ahead);
       },
       false},
      {"a camera that would see it on an inactive object",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root)->gameObject()->SetActive(false);
         MakeCamera(root, {0, 0, 0}, {0, 180, 0});
         MakeBox(rig->transform(), ahead);
       },
       false},
      {"two cameras, the second sees it",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root, {0, 0, 0}, {0, 180, 0});
         MakeCamera(root);
         MakeBox(rig->transform(), ahead);
       },
       true},
      {"no camera", [&](Transform*, GameObject* rig) { MakeBox(rig->transform(), away); }, true},
      {"only a disabled camera",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root)->SetEnabled(false);
         MakeBox(rig->transform(), away);
       },
       true},
      {"no renderer", [](Transform* root, GameObject*) { MakeCamera(root, {0, 0, 0}, {0, 180, 0}); }, true},
      {"only a disabled renderer",
       [&](Transform* root, GameObject* rig) {
         MakeCamera(root);
         MakeBox(rig->transform(), away)->SetEnabled(false);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* root = GameObject::Create("Case");
    Animator* a = MakeAnimator("Rig");
    // Rig, cameras and boxes all hang below one root, so the DestroyImmediate at the end clears
    // the whole case and no camera is left over to look into the next one.
    a->transform()->SetParent(root->transform());
    // In this mode the IK pass runs only in view, which turns the pass count into a plain yes or
    // no.
    a->SetCullingMode(AnimatorCullingMode::CullUpdateTransforms);
    a->gameObject()->AddComponent<IkProbe>();
    c.build(root->transform(), a->gameObject());
    const int before = a->ikPassCount();
    Step();
    EXPECT_EQ(a->ikPassCount() > before, c.inView);
    DestroyImmediate(root);
  }
}

/// Asks for a chest override from Update, a new angle each frame, while `bend` is set.
class UpdateBender : public Behaviour {
  ZOR_COMPONENT(UpdateBender)
 public:
  bool bend = false;
  float angle = 0.0f;
  void Update() override {
    // The angle moves on even in frames without a request, so no two frames ask for the same
    // rotation and an outdated override cannot pass for a current one.
    angle += 1.0f;
    if (bend) GetComponent<Animator>()->SetBoneLocalRotation(HumanBodyBones::Chest, Quaternion::Euler(0, 0, angle));
  }
};

TEST_F(AnimatorTest, OutOfViewCullingKeepsTimeOrStopsItButWritesNoBones) {
  MakeCamera();
  // The same driving for three animators that start together; only the first always animates.
  struct Rig {
    Animator* animator;
    IkProbe* probe;
    UpdateBender* bender;
    Transform* chest;
  };
  const Quaternion rest = Quaternion::Euler(0, 30, 0);
  const auto makeRig = [&](AnimatorCullingMode mode) {
    Animator* a = MakeAnimator();
    a->SetCullingMode(mode);
    auto avatar = Avatar::CreateHumanoid();
    a->SetAvatar(avatar);
    GameObject* chest = GameObject::Create("Chest", a->transform());
    chest->transform()->SetLocalRotation(rest);
    // Made while the rig is still at the origin, so the box sits 10 ahead of the rig itself.
    // Moving the rig to z = -50 carries it to -40, behind the camera; moving the rig back to the
    // origin puts it in view.
    MakeBox(a->transform(), {0, 0, 10});
    a->transform()->SetPosition({0, 0, -50});  // out of view, behind the camera
    return Rig{a, a->gameObject()->AddComponent<IkProbe>(), a->gameObject()->AddComponent<UpdateBender>(),
               chest->transform()};
  };
  Rig always = makeRig(AnimatorCullingMode::AlwaysAnimate);
  Rig keeps = makeRig(AnimatorCullingMode::CullUpdateTransforms);
  Rig stops = makeRig(AnimatorCullingMode::CullCompletely);
  const std::vector<Rig*> rigs = {&always, &keeps, &stops};
  // Gives the three animators identical input, so any difference between them comes from the
  // culling mode. Speed rises past 0.5 and falls again, a fade begins at frame 3, a trigger is set
  // at frame 30, and every seventh frame goes without an override.
  const auto drive = [&](int frame) {
    for (Rig* r : rigs) {
      Animator* a = r->animator;
      a->SetFloat("Speed", frame < 20 ? 1.0f : 0.0f, 0.3f, 1.0f / 60.0f);
      if (frame == 3) a->CrossFadeInFixedTime("Aim", 0.2f, 1);
      if (frame == 30) a->SetTrigger("Jump");
      r->bender->bend = frame % 7 != 0;
    }
  };
  bool sawJump = false;
  // Off view: the first animates fully, the second keeps its time but runs no IK pass and writes no bone, the third
  // stands still.
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(frame);
    drive(frame);
    Step();
    for (int layer = 0; layer < always.animator->layerCount(); ++layer) {
      const AnimatorStateInfo a = always.animator->GetCurrentAnimatorStateInfo(layer);
      const AnimatorStateInfo k = keeps.animator->GetCurrentAnimatorStateInfo(layer);
      ASSERT_EQ(k.fullPathHash, a.fullPathHash);
      // Exact equality is intended: both animators must go through the same sums in the same
      // order, so even a rounding difference would mean that culling had changed how time
      // advances.
      ASSERT_EQ(k.normalizedTime, a.normalizedTime);
      ASSERT_EQ(keeps.animator->IsInTransition(layer), always.animator->IsInTransition(layer));
      ASSERT_EQ(keeps.animator->GetNextAnimatorStateInfo(layer).normalizedTime,
                always.animator->GetNextAnimatorStateInfo(layer).normalizedTime);
      ASSERT_EQ(stops.animator->GetCurrentAnimatorStateInfo(layer).normalizedTime, 0.0f) << "time stands still";
    }
    sawJump = sawJump || always.animator->GetCurrentAnimatorStateInfo(0).IsName("Jump");
    // The damped value advances in the SetFloat call itself, so it does not depend on the step;
    // the trigger is different, as it is cleared only where transitions are being taken.
    ASSERT_EQ(keeps.animator->GetFloat("Speed"), always.animator->GetFloat("Speed"));
    ASSERT_EQ(keeps.animator->IsTriggerSet("Jump"), always.animator->IsTriggerSet("Jump"));
    ASSERT_EQ(always.animator->ikPassCount(), 2 * (frame + 1));
    // The bone is at rest exactly in the frames without a request: 0, 7, 14 and so on.
    ASSERT_EQ(always.chest->localRotation() == rest, frame % 7 == 0) << "overrides apply while always animating";
    for (Rig* r : {&keeps, &stops}) {
      ASSERT_EQ(r->animator->ikPassCount(), 0);
      ASSERT_TRUE(r->probe->calls.empty());
      // The probe sets this weight in each callback, so 0 shows once more that no callback reached
      // it.
      ASSERT_EQ(r->animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f) << "no goal recorded";
      ASSERT_EQ(r->chest->localRotation(), rest) << "no override written";
    }
  }
  EXPECT_TRUE(sawJump) << "the transitions under comparison were taken";
  EXPECT_TRUE(stops.animator->IsTriggerSet("Jump")) << "nothing consumed the trigger";
  EXPECT_TRUE(stops.animator->IsInTransition(1)) << "the fade waits";
  EXPECT_EQ(stops.animator->GetNextAnimatorStateInfo(1).normalizedTime, 0.0f);

  // Into view, with an override asked for: the pass runs and writes the bone at once, and time moves again.
  for (Rig* r : {&keeps, &stops}) r->animator->transform()->SetPosition(Vector3::zero());
  // 61 is not a multiple of 7, so an override is asked for, and it is neither 3 nor 30, so no new
  // fade or trigger comes in. What happens next stems from the state each animator kept.
  drive(61);
  Step();
  for (Rig* r : {&keeps, &stops}) {
    // A single step in view gives one pass for each IK layer; the sixty culled frames are not made
    // up for.
    EXPECT_EQ(r->animator->ikPassCount(), 2);
    EXPECT_EQ(r->probe->calls, (std::map<int, int>{{1, 1}, {2, 1}}));
    EXPECT_EQ(r->chest->localRotation(), Quaternion::Euler(0, 0, r->bender->angle));
  }
  for (int layer = 0; layer < always.animator->layerCount(); ++layer) {
    EXPECT_EQ(keeps.animator->GetCurrentAnimatorStateInfo(layer).fullPathHash,
              always.animator->GetCurrentAnimatorStateInfo(layer).fullPathHash);
    EXPECT_EQ(keeps.animator->GetCurrentAnimatorStateInfo(layer).normalizedTime,
              always.animator->GetCurrentAnimatorStateInfo(layer).normalizedTime);
  }
  EXPECT_GT(stops.animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.0f) << "time moves again";
  EXPECT_TRUE(stops.animator->GetNextAnimatorStateInfo(0).IsName("Jump")) << "the held trigger is taken now";
  EXPECT_FALSE(stops.animator->IsTriggerSet("Jump"));

  // Out of view again after an override: the bone keeps the pose last written, and a request made meanwhile is
  // dropped rather than kept for later.
  const Quaternion held = keeps.chest->localRotation();
  keeps.animator->transform()->SetPosition({0, 0, -50});
  keeps.bender->bend = true;
  Step();
  EXPECT_EQ(keeps.chest->localRotation(), held);
  // With no new request, the last step can end in two ways: at rest, as wanted, or at the angle
  // asked for while out of view, if that request had been kept.
  keeps.bender->bend = false;
  keeps.animator->transform()->SetPosition(Vector3::zero());
  Step();
  EXPECT_EQ(keeps.chest->localRotation(), rest) << "back in view, with nothing asked: the pose under the override";
}

/// The plain rule for an animator's view, worked out afresh each step: the enabled renderers on live active objects
/// of its subtree are walked; when they come out as another list than at the last step, the view box is taken anew
/// round their world bounds in the rig's own space (its extents grown by a quarter), on their layers; the cameras
/// are captured afresh and asked about that box carried by the rig.
class PlainView {
 public:
  // Holds state from call to call, so it must be asked exactly once per step and before that step
  // runs; an extra or skipped call could take the view box at another moment than the animator
  // does.
  bool InView(GameObject* rig) {
    RendererVisibility views;
    views.Capture();
    std::vector<Renderer*> list;
    std::function<void(GameObject*)> walk = [&](GameObject* go) {
      go->ForEachComponent([&](Component* c) {
        auto* r = dynamic_cast<Renderer*>(c);
        // A renderer marked for destruction no longer counts, even though it still hangs on its
        // object.
        if (r && !r->IsDestroyed() && r->enabled()) list.push_back(r);
      });
      // An inactive child cuts off its whole branch. The rig's own activity is not looked at, as
      // the test below never switches a rig off.
      for (Transform* child : go->transform()->children())
        if (child->gameObject()->activeInHierarchy() && !child->gameObject()->IsDestroyed()) walk(child->gameObject());
    };
    walk(rig);
    // Must come before the list is compared and stored. A change made while no camera is on is
    // noticed only once a camera returns, and the box is then taken from the poses at that time.
    if (!views.anyCamera()) return true;  // without a view nothing is asked: the list and the box stay as they were
    // Compares by identity and order, so moving a part, resizing it or changing its layer leaves
    // the list the same and the old box in use. Swapping two siblings that draw makes it another
    // list.
    const bool same = list.size() == listed_.size() &&
                      std::equal(list.begin(), list.end(), listed_.begin(),
                                 [](Renderer* r, const Ref<Renderer>& kept) { return kept.get() == r; });
    // Stored even when the new list is empty. A rig that loses its last renderer and later gets
    // the same one back therefore takes a new box.
    if (!same) listed_.assign(list.begin(), list.end());
    if (list.empty()) return true;
    if (!same) {
      const Matrix4x4 toRig = rig->transform()->worldToLocalMatrix();
      // Starts the box inside out, from plus to minus infinity, so the first renderer sets all six
      // sides. The empty list has already returned above, so these values never reach the box.
      Vector3 lo(Mathf::Infinity, Mathf::Infinity, Mathf::Infinity), hi = -lo;
      layers_ = 0;
      for (Renderer* r : list) {
        // The mask keeps the shift between 0 and 31, within the 32 bits of the layer set.
        layers_ |= 1u << (r->gameObject()->layer() & 31);
        const Bounds b = toRig.MultiplyBounds(r->bounds());
        lo = Vector3::Min(lo, b.center - b.extents);
        hi = Vector3::Max(hi, b.center + b.extents);
      }
      float reach = 1.0f;
      for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) reach = std::max(reach, std::fabs(v));
      // A margin against rounding that grows with distance: for a farthest coordinate of 30 it is
      // 0.003, and it never falls below 0.0001 because reach starts at 1.
      const Vector3 pad = Vector3::one() * (reach * 1e-4f);
      box_.SetMinMax(lo - pad, hi + pad);
      // The factor is one plus the animator's kViewBoxGrowth of 0.25. It is applied after the
      // margin and about the centre; changing one number without the other makes the two views
      // disagree near the edges.
      box_.extents = box_.extents * 1.25f;
    }
    // Only the rig's present transform is applied to the kept box, so moving, turning or scaling
    // the rig carries the box along, while a part that moves below the rig does not.
    return views.SeesAny(rig->transform()->localToWorldMatrix().MultiplyBounds(box_), layers_);
  }

 private:
  std::vector<Ref<Renderer>> listed_;
  Bounds box_;
  std::uint32_t layers_ = 0;
};

TEST_F(AnimatorTest, KeptRendererListsCullAsAFreshWalkWouldUnderRandomChanges) {
  std::mt19937 rng(31);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const auto coin = [&rng] { return (rng() & 1u) != 0; };
  // Whole-number places from -30 to 30 across, -10 to 10 up and -20 to 40 ahead, a range that
  // reaches behind the first camera as well as past the second.
  const auto somewhere = [&] {
    return Vector3(static_cast<float>(pick(61)) - 30.0f, static_cast<float>(pick(21)) - 10.0f,
                   static_cast<float>(pick(61)) - 20.0f);
  };
  const auto someSize = [&] {
    return Vector3(0.5f + static_cast<float>(pick(8)), 0.5f + static_cast<float>(pick(8)),
                   0.5f + static_cast<float>(pick(8)));
  };
  std::vector<Ref<Camera>> cameras = {MakeCamera(), MakeCamera(nullptr, {0, 0, 30}, {0, 180, 0})};
  // The two cameras face each other, and the second leaves out layer 9, so moving a part to that
  // layer can change the answer for one camera and not for the other.
  cameras[1]->SetCullingMask(~(1 << 9));
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (int i = 0; i < 3; ++i) {
    meshes.push_back(std::make_shared<Mesh>("Mesh"));
    meshes.back()->SetBounds(Bounds(Vector3::zero(), someSize()));
  }
  GameObject* loose = GameObject::Create("Loose");
  std::vector<Animator*> rigs;
  for (int i = 0; i < 4; ++i) {
    Animator* a = MakeAnimator("Rig");
    // Both culling modes run the IK pass only in view, so one check on the pass count serves for
    // all four rigs.
    a->SetCullingMode(i % 2 == 0 ? AnimatorCullingMode::CullUpdateTransforms : AnimatorCullingMode::CullCompletely);
    a->gameObject()->AddComponent<IkProbe>();
    a->transform()->SetPosition(somewhere());
    rigs.push_back(a);
  }
  // Every object below the rigs or the loose root, and every renderer made, as references (some get destroyed).
  std::vector<Ref<GameObject>> nodes;
  std::vector<Ref<Renderer>> renderers;
  std::vector<Ref<BoxRenderer>> boxes;
  std::vector<Ref<MeshFilter>> filters;
  const auto liveNodes = [&] {
    std::erase_if(nodes, [](const Ref<GameObject>& g) { return !g; });
    std::vector<GameObject*> out;
    for (const auto& g : nodes) out.push_back(g.get());
    return out;
  };
  const auto anyParent = [&]() -> Transform* {
    const std::vector<GameObject*> live = liveNodes();
    // Draws from the rigs, the loose root and the live objects as one row. With 4 rigs and 16
    // objects n runs from 0 to 20: 0 to 3 is a rig, 4 the loose root, and 5 to 20 the objects 0 to
    // 15.
    const std::size_t n = pick(rigs.size() + live.size() + 1);
    if (n < rigs.size()) return rigs[n]->transform();
    if (n == rigs.size()) return loose->transform();
    return live[n - rigs.size() - 1]->transform();
  };
  // A box or mesh renderer on a new object.
  const auto addRenderer = [&] {
    GameObject* go = GameObject::Create("Part", anyParent());
    go->transform()->SetPosition(somewhere());
    nodes.emplace_back(go);
    if (coin()) {
      BoxRenderer* r = go->AddComponent<BoxRenderer>();
      r->size = someSize();
      renderers.emplace_back(r);
      boxes.emplace_back(r);
    } else {
      MeshFilter* f = go->AddComponent<MeshFilter>();
      // Three meshes are shared by all the filters, so a single change to a mesh's bounds can
      // reach several renderers, on different rigs, at once.
      f->SetSharedMesh(meshes[pick(meshes.size())]);
      filters.emplace_back(f);
      renderers.emplace_back(go->AddComponent<MeshRenderer>().get());
    }
  };
  for (int i = 0; i < 16; ++i) addRenderer();
  std::vector<PlainView> plain(rigs.size());
  int changes = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    SCOPED_TRACE(frame);
    // A quarter of the frames change nothing, which checks that a kept list goes on giving the
    // right answer, and several changes in one frame can cancel or hide one another.
    const int ops = static_cast<int>(pick(4));
    for (int op = 0; op < ops; ++op) {
      ++changes;
      // Repeated before every change, since the one before it in the same frame may have destroyed
      // an object together with the renderers on and below it.
      std::erase_if(renderers, [](const Ref<Renderer>& r) { return !r; });
      std::erase_if(boxes, [](const Ref<BoxRenderer>& r) { return !r; });
      std::erase_if(filters, [](const Ref<MeshFilter>& f) { return !f; });
      const std::vector<GameObject*> live = liveNodes();
      switch (pick(18)) {
        case 0:
          addRenderer();
          break;
        case 1:  // a second renderer on an existing object
          if (!live.empty()) {
            BoxRenderer* r = live[pick(live.size())]->AddComponent<BoxRenderer>();
            renderers.emplace_back(r);
            boxes.emplace_back(r);
          }
          break;
        case 2:  // an object without a renderer, maybe holding some later
          nodes.emplace_back(GameObject::Create("Node", anyParent()));
          break;
        case 3:
          if (!renderers.empty()) {
            Renderer* r = renderers[pick(renderers.size())];
            coin() ? Destroy(r) : DestroyImmediate(r);
          }
          break;
        case 4:
          if (!live.empty()) {
            GameObject* g = live[pick(live.size())];
            coin() ? Destroy(g) : DestroyImmediate(g);
          }
          break;
        case 5:
        case 6:
          if (!live.empty()) {
            Transform* t = live[pick(live.size())]->transform();
            Transform* to = anyParent();
            // Skips a move that would put an object below itself.
            if (!to->IsChildOf(t)) t->SetParent(to, coin());
          }
          break;
        case 7:
          if (!live.empty()) live[pick(live.size())]->SetActive(pick(3) != 0);
          break;
        case 8:
          if (!renderers.empty()) renderers[pick(renderers.size())]->SetEnabled(pick(3) != 0);
          break;
        case 9: {
          Camera* c = cameras[pick(cameras.size())];
          coin() ? c->SetEnabled(pick(3) != 0) : c->gameObject()->SetActive(pick(3) != 0);
          break;
        }
        case 10:
          // Moves a part without changing the list, so the rig's box must stay where it was, even
          // when the part itself enters or leaves the view.
          if (!live.empty()) live[pick(live.size())]->transform()->SetPosition(somewhere());
          break;
        case 11:
          // Likewise leaves the list as it is: the layers were noted together with the box, and
          // the new one counts only after the list next changes.
          if (!live.empty()) live[pick(live.size())]->SetLayer(coin() ? 9 : 0);
          break;
        case 12: {
          // Here the box must follow, and follow at once, since it is kept in the rig's own space.
          Transform* t = rigs[pick(rigs.size())]->transform();
          switch (pick(3)) {
            case 0: t->SetPosition(somewhere()); break;
            case 1: t->SetRotation(Quaternion::Euler(0, static_cast<float>(pick(360)), 0)); break;
            default: t->SetLocalScale(someSize() * 0.5f); break;
          }
          break;
        }
        case 13:
          if (!live.empty()) {
            Transform* t = live[pick(live.size())]->transform();
            coin() ? t->SetLocalScale(someSize() * 0.5f)
                   : t->SetRotation(Quaternion::Euler(0, static_cast<float>(pick(360)), 0));
          }
          break;
        case 14: {  // bounds that change without a transform moving
          meshes[pick(meshes.size())]->SetBounds(Bounds(somewhere() * 0.2f, someSize()));
          break;
        }
        case 15:
          if (!filters.empty()) filters[pick(filters.size())]->SetSharedMesh(pick(4) == 0 ? nullptr : meshes[pick(3)]);
          break;
        case 16:
          if (!boxes.empty()) boxes[pick(boxes.size())]->size = someSize();
          break;
        case 17: {
          Transform* t = cameras[pick(cameras.size())]->transform();
          t->SetPositionAndRotation(somewhere() * 0.5f, Quaternion::Euler(0, static_cast<float>(pick(360)), 0));
          break;
        }
      }
    }
    std::vector<bool> expected;
    std::vector<int> before;
    for (std::size_t i = 0; i < rigs.size(); ++i) {
      Animator* a = rigs[i];
      // Asked before the step, with the scene exactly as the animators will find it, and for every
      // rig in every frame, so the plain view and the animator see the same run of lists.
      expected.push_back(plain[i].InView(a->gameObject()));
      before.push_back(a->ikPassCount());
    }
    Step();
    for (std::size_t i = 0; i < rigs.size(); ++i)
      ASSERT_EQ(rigs[i]->ikPassCount() > before[i], expected[i]) << "rig " << i << " after " << changes << " changes";
  }
  int culledFrames = 0;  // the walk's answers were mixed: the comparison tested something
  // A frame in view runs two passes, so half the count is the number of frames in view, and the
  // rest of the 2000 were culled. Over four rigs that is out of 8000; the limits ask for at least
  // 1000 of each outcome.
  for (Animator* a : rigs) culledFrames += 2000 - a->ikPassCount() / 2;
  EXPECT_GT(culledFrames, 1000);
  EXPECT_LT(culledFrames, 7000);
}

}  // namespace
}  // namespace engine
