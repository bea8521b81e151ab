#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

std::shared_ptr<AnimatorController> MakeController() {
  AnimatorLayerDefinition base;
  base.name = "Base Layer";
  base.states = {{"Idle", 1.0f, 1.0f, true}, {"Run", 2.0f, 2.0f, true}, {"Jump", 0.5f, 1.0f, false}};
  AnimatorTransitionDefinition toJump;
  toJump.from = "";  // any state
  toJump.to = "Jump";
  toJump.conditions = {{AnimatorConditionMode::If, "Jump", 0.0f}};
  toJump.duration = 0.1f;
  AnimatorTransitionDefinition back;
  back.from = "Jump";
  back.to = "Idle";
  back.hasExitTime = true;
  back.exitTime = 1.0f;
  back.duration = 0.0f;
  AnimatorTransitionDefinition toRun;
  toRun.from = "Idle";
  toRun.to = "Run";
  toRun.conditions = {{AnimatorConditionMode::Greater, "Speed", 0.5f}, {AnimatorConditionMode::If, "Grounded", 0.0f}};
  toRun.duration = 0.2f;
  base.transitions = {toJump, back, toRun};

  AnimatorLayerDefinition upper;
  upper.name = "UpperBody";
  upper.defaultWeight = 0.4f;
  upper.ikPass = true;
  upper.defaultState = "Aim";
  upper.states = {{"Empty", 1.0f, 1.0f, true}, {"Aim", 1.0f, 1.0f, true}};
  AnimatorLayerDefinition hands;
  hands.name = "Hands";
  hands.defaultWeight = 2.0f;
  hands.ikPass = true;
  hands.states = {{"Grip", 1.0f, 1.0f, true}};

  return std::make_shared<AnimatorController>(
      "Character", std::vector<AnimatorLayerDefinition>{base, upper, hands},
      std::vector<AnimatorControllerParameter>{
          AnimatorControllerParameter::Float("Speed", 0.0f), AnimatorControllerParameter::Bool("Grounded", true),
          AnimatorControllerParameter::Int("Weapon", 2), AnimatorControllerParameter::Trigger("Jump")});
}

class AnimatorTest : public testing::EngineTest {
 protected:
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
    ++calls[layer];
    lastFrame = Time::frameCount();
    auto* a = GetComponent<Animator>();
    a->SetIKPosition(AvatarIKGoal::LeftHand, Vector3(1, 2, static_cast<float>(layer)));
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

  for (int i = 0; i < 4; ++i) Step(0.05f);
  EXPECT_TRUE(a->IsInTransition(0)) << "0.2 s of a 0.25 s fade";
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  Step(0.05f);
  EXPECT_FALSE(a->IsInTransition(0));
  const AnimatorStateInfo run = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(run.fullPathHash, Animator::StringToHash("Base Layer.Run"));
  EXPECT_EQ(run.shortNameHash, Animator::StringToHash("Run"));
  EXPECT_NEAR(run.normalizedTime, 0.25f * 2.0f / 2.0f, 1e-4f) << "the target played during the fade at speed 2";

  RunFor(1.5, 0.05f);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.75f, 1e-3f) << "a loop keeps counting past 1";
}

TEST_F(AnimatorTest, FadesAndPlaysBySwitchingStates) {
  Animator* a = MakeAnimator();
  a->CrossFadeInFixedTime("Run", 0.5f);
  Step(0.1f);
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
    a->Play("Base Layer.Throw", 0);
    Step();
  }
  EXPECT_EQ(log().CountContaining("state 'Base Layer.Throw' could not be found on 'First'"), 1);
  a->CrossFadeInFixedTime("Base Layer.Heal", 0.1f, 0);
  b->CrossFadeInFixedTime("Base Layer.Throw", 0.04f, 0);
  b->CrossFadeInFixedTime("Base Layer.Throw", 0.04f, 0);
  EXPECT_EQ(log().CountContaining("state 'Base Layer.Heal' could not be found on 'First'"), 1);
  EXPECT_EQ(log().CountContaining("state 'Base Layer.Throw' could not be found on 'Second'"), 1);
  EXPECT_EQ(log().Count(LogType::Warning), 3);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "the request changed nothing";
}

TEST_F(AnimatorTest, DampedFloatConvergesWithoutOvershoot) {
  Animator* a = MakeAnimator();
  float previous = 0.0f;
  for (int i = 0; i < 60; ++i) {
    a->SetFloat("Speed", 1.0f, 0.1f, 1.0f / 60.0f);
    const float v = a->GetFloat("Speed");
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
  EXPECT_EQ(log().Count(LogType::Warning), 2);
  EXPECT_FLOAT_EQ(a->GetFloat("Nope"), 0.0f);
  EXPECT_EQ(a->GetInteger("Weapon"), 5);

  a->Rebind();
  EXPECT_EQ(a->GetInteger("Weapon"), 2) << "rebinding restores defaults";
}

TEST_F(AnimatorTest, TriggerIsConsumedOnceByTheTransitionUsingIt) {
  Animator* a = MakeAnimator();
  a->SetTrigger("Jump");
  EXPECT_TRUE(a->IsTriggerSet("Jump"));
  Step(0.05f);
  EXPECT_FALSE(a->IsTriggerSet("Jump")) << "consumed by the transition";
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Jump"));
  Step(0.05f);
  Step(0.05f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));

  int jumpsEntered = 0;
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
  IkProbe* disabled = a->gameObject()->AddComponent<IkProbe>();
  disabled->SetEnabled(false);
  GameObject* other = GameObject::Create("Other");
  IkProbe* elsewhere = other->AddComponent<IkProbe>();

  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(probe->calls, (std::map<int, int>{{1, 5}, {2, 5}}));
  EXPECT_EQ(probe->lastFrame, Time::frameCount());
  EXPECT_TRUE(disabled->calls.empty());
  EXPECT_TRUE(elsewhere->calls.empty()) << "only the animator's own object";
  EXPECT_EQ(a->ikPassCount(), 10);

  EXPECT_EQ(a->GetIKPosition(AvatarIKGoal::LeftHand), Vector3(1, 2, 2)) << "the last layer's values";
  EXPECT_FLOAT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f) << "weights are clamped";
  EXPECT_EQ(a->GetIKRotation(AvatarIKGoal::LeftHand), Quaternion::Euler(0, 90, 0));
  EXPECT_FLOAT_EQ(a->GetIKRotationWeight(AvatarIKGoal::LeftHand), 0.25f);

  a->SetEnabled(false);
  Step();
  EXPECT_EQ(probe->calls[1], 5) << "a disabled animator does not advance";
}

class BoneBender : public Behaviour {
  ZOR_COMPONENT(BoneBender)
 public:
  bool bend = true;
  void OnAnimatorIK(int layer) override {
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
  hand->SetActive(false);

  EXPECT_FALSE(a->isHuman());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Hips), nullptr) << "not humanoid: no bones";

  auto avatar = Avatar::CreateHumanoid();
  avatar->SetBoneName(HumanBodyBones::RightHand, "R_Hand");
  a->SetAvatar(avatar);
  ASSERT_TRUE(a->isHuman());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Chest), chest->transform());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::RightHand), hand->transform()) << "inactive bones resolve too";
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::UpperChest), nullptr) << "the rig lacks it";
  EXPECT_EQ(HumanBoneName(HumanBodyBones::LeftThumbProximal), "LeftThumbProximal");

  const Quaternion rest = Quaternion::Euler(0, 30, 0);
  chest->transform()->SetLocalRotation(rest);
  BoneBender* bender = a->gameObject()->AddComponent<BoneBender>();
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), Quaternion::Euler(0, 0, 15));
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), Quaternion::Euler(0, 0, 15)) << "set again: not compounded";
  bender->bend = false;
  Step();
  EXPECT_EQ(chest->transform()->localRotation(), rest) << "an override lasts one frame";

  bender->bend = true;
  Step();
  bender->bend = false;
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
  std::vector<std::pair<IkRecorder*, int>>* log = nullptr;
  bool spawnOnce = false;
  IkRecorder* destroyOnce = nullptr;
  void OnAnimatorIK(int layer) override {
    log->emplace_back(this, layer);
    if (spawnOnce) {
      spawnOnce = false;
      gameObject()->AddComponent<IkRecorder>()->log = log;
    }
    if (IkRecorder* victim = std::exchange(destroyOnce, nullptr)) Destroy(victim);
  }
};

TEST_F(AnimatorTest, KeptIkTargetsCallWhatAListMadeAfreshEachLayerWould) {
  Animator* a = MakeAnimator();
  GameObject* go = a->gameObject();
  std::vector<std::pair<IkRecorder*, int>> log;
  std::mt19937 rng(9);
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
        if (live.size() >= 2) live[rng() % live.size()]->destroyOnce = live[rng() % live.size()];
        break;
      default:
        break;
    }
    // The plain way, worked out beforehand: each IK layer lists the object's live components afresh and calls the
    // enabled ones still alive when their turn comes.
    std::vector<std::pair<IkRecorder*, int>> expected;
    struct Model {
      IkRecorder* r;
      bool enabled, spawn;
      IkRecorder* victim;
    };
    std::vector<Model> model;
    for (IkRecorder* r : recorders()) model.push_back({r, r->enabled(), r->spawnOnce, r->destroyOnce});
    std::unordered_set<IkRecorder*> dead;
    int spawned = 0;
    for (int layer : {1, 2}) {
      for (const Model& m : model) {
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
    for (IkRecorder* r : recorders()) r->destroyOnce = nullptr;  // a victim may be freed before its turn comes
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].second, expected[i].second) << "call " << i;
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
    log->emplace_back(nullptr, layer);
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
        for (Component* c : all)
          if (auto* r = dynamic_cast<IkRecorder*>(c); r && rng() % 3 == 0) r->SetEnabled(!r->enabled());
        break;
      default:
        break;
    }
    // A full pass calls every enabled live handler, in the object's order, once per IK layer.
    std::vector<std::pair<IkRecorder*, int>> expected;
    const std::vector<IkRecorder*> live = handlers();
    for (int layer : {1, 2})
      for (IkRecorder* r : live) expected.emplace_back(r, layer);
    log.clear();
    Step();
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
    Step();  // the bystander is known for what it is from here on
    using Calls = std::vector<std::pair<IkRecorder*, int>>;
    EXPECT_EQ(log, (Calls{{first, 1}, {nullptr, 1}, {last, 1}, {first, 2}, {nullptr, 2}, {last, 2}}));
    log.clear();
    killer->armed = true;
    Step();
    EXPECT_EQ(log, (Calls{{first, 1}, {nullptr, 1}})) << "nothing runs after the animator is gone";
    log.clear();
    Step();
    EXPECT_TRUE(log.empty());
    DestroyImmediate(go);
  }
}

/// The bone lookup done afresh: the first transform at or below `from`, in hierarchy order, with the name.
Transform* FirstNamed(Transform* from, const std::string& name) {
  if (name.empty()) return nullptr;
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
    Transform* parent = nodes.empty() ? a->transform() : nodes[nodes.size() / 2]->transform();
    nodes.push_back(GameObject::Create(names[static_cast<std::size_t>(i) % names.size()], parent));
  }
  std::mt19937 rng(34);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 600; ++round) {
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
          Transform* to = pick(4) == 0 ? outside->transform()
                          : pick(3) == 0 ? a->transform()
                                         : nodes[pick(nodes.size())]->transform();
          t->SetParent(to);  // refused when `to` lies below `t`
        }
        break;
      case 3:
        if (!nodes.empty()) {
          Transform* t = nodes[pick(nodes.size())]->transform();
          t->SetSiblingIndex(static_cast<int>(pick(4)));
        }
        break;
      case 4:
        if (!nodes.empty() && nodes.size() > 4) {
          const std::size_t at = pick(nodes.size());
          GameObject* doomed = nodes[at];
          // What lies below goes with it.
          for (GameObject*& g : nodes)
            if (g && g->transform()->IsChildOf(doomed->transform())) g = nullptr;
          pick(2) == 0 ? DestroyImmediate(doomed) : Destroy(doomed);
        }
        break;
      case 5:
        avatar->SetBoneName(bones[pick(bones.size())], names[pick(names.size())]);
        break;
      case 6:
        Step();
        break;
      default:
        if (pick(10) == 0) a->gameObject()->SetName(names[pick(names.size())]);
        break;
    }
    for (HumanBodyBones bone : bones) {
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
  enum class Act { None, DestroyNow, Destroy, Deactivate, Activate, Disable, Enable, Spawn };
  std::vector<int>* log = nullptr;
  int number = 0;
  Act act = Act::None;
  Animator* victim = nullptr;
  std::vector<Animator*>* spawned = nullptr;
  void OnAnimatorIK(int layer) override {
    if (layer != 1) return;
    log->push_back(number);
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
    counts.clear();
    for (Animator* a : watched) counts.push_back(a->ikPassCount());
  }
};

TEST_F(AnimatorTest, PresentationStepAdvancesWhatAListMadeAtItsStartWould) {
  StepWatcher* watcher = GameObject::Create("Watcher")->AddComponent<StepWatcher>().get();
  std::vector<int> log;
  std::vector<Animator*> spawned;
  struct Entry {
    Ref<Animator> animator;
    Ref<StepMeddler> meddler;
  };
  std::vector<Entry> all;
  const auto add = [&](Animator* a) {
    Ref<StepMeddler> m = a->gameObject()->AddComponent<StepMeddler>();
    m->log = &log;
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
      all[i].meddler->act = static_cast<StepMeddler::Act>(pick(12) < 7 ? pick(8) : 0);
      all[i].meddler->victim = all[alive[pick(alive.size())]].animator;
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
      if (a->gameObject()->activeInHierarchy()) model.push_back({i, false, true, a->enabled()});
    }
    std::map<const Animator*, std::size_t> place;
    for (std::size_t k = 0; k < model.size(); ++k) place[all[model[k].index].animator] = k;
    std::vector<int> expected;
    std::vector<int> advanced(model.size(), 0);
    for (std::size_t k = 0; k < model.size(); ++k) {
      Model& m = model[k];
      if (m.destroyed || !m.active || !m.enabled) continue;
      expected.push_back(static_cast<int>(m.index));
      advanced[k] = 1;
      StepMeddler* s = all[m.index].meddler;
      if (s->act == StepMeddler::Act::None || s->act == StepMeddler::Act::Spawn) continue;
      const auto it = place.find(s->victim);
      if (it == place.end()) continue;  // not listed: never advanced this step
      Model& v = model[it->second];
      switch (s->act) {
        case StepMeddler::Act::DestroyNow:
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
      before.push_back(all[m.index].animator->ikPassCount());
    }
    Step();
    ASSERT_EQ(log, expected);
    ASSERT_EQ(watcher->counts.size(), model.size());
    for (std::size_t k = 0; k < model.size(); ++k) {
      ASSERT_EQ(watcher->counts[k] > before[k] ? 1 : 0, advanced[k]) << "animator " << model[k].index;
    }
  }
}

}  // namespace
}  // namespace engine
