/*
 * Runs the binding service against fixture characters in registered, empty "Match" and "Lobby"
 * scenes. Two tests add the component by hand and call BindAll themselves, which leaves out the
 * singleton and the timed passes; the last one goes through Bootstrap and real frames to check
 * when passes run and when they end. Bound is the shared measure: a combat driver that is present,
 * enabled and configured for the character's own animator and root.
 */
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"

#include <gtest/gtest.h>

#include "content/CharacterContent.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/testing/EngineTest.h"
#include "presentation/characters/QamCharacterLocomotionDriver.h"
#include "presentation/characters/QamCombatAnimationDriver.h"
#include "presentation/characters/QamSupportHandIkDriver.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::BattleRoyale {
namespace {

using Presentation::Testing::CharacterOptions;
using Presentation::Testing::FixtureCharacter;
using Presentation::Testing::MakeFixtureCharacter;

class QamCharacterAnimationRuntimeBootstrapTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Content::RegisterCharacterContent();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::RegisterScene("Lobby", [] {});
  }
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    // One frame must pass, as a requested load happens at the end of the frame.
    Step();
  }
  // Options for a character without gameplay components; the marker name decides whether a pass
  // finds it, local drives the culling mode, and animator = false leaves the animator for the pass
  // to add.
  static CharacterOptions Named(const char* marker, bool local = false, bool animator = true) {
    CharacterOptions o;
    o.gameplay = false;
    o.markerName = marker;
    o.local = local;
    o.animator = animator;
    return o;
  }
  // The expected motion source is the root, the parent of the marked visual, and not the visual
  // itself.
  static bool Bound(const FixtureCharacter& c) {
    auto* driver = c.visual->gameObject()->GetComponent<QamCombatAnimationDriver>();
    return driver && driver->enabled() &&
           driver->IsConfiguredFor(c.visual->GetComponentInChildren<engine::Animator>(true), c.root->transform());
  }
};

TEST_F(QamCharacterAnimationRuntimeBootstrapTest, APassBindsExactlyTheMarkedCharactersAndRepeatsHarmlessly) {
  Load("Match");
  auto player = MakeFixtureCharacter("Player", {}, Named("QAM_PRODUCTION_CHARACTER", true));
  auto bot = MakeFixtureCharacter("Bot", {3, 0, 0}, Named("QAM_PRODUCTION_CHARACTER", false, false));
  auto other = MakeFixtureCharacter("Other", {6, 0, 0}, Named("qam_production_character"));
  // Stands for a driver placed by content; the pass must switch it off but leave it on the node.
  auto* authored = player.visual->gameObject()->AddComponent<QamCharacterLocomotionDriver>().get();
  // Added without Bootstrap, so no scene handler or timed pass interferes; Awake alone loads the
  // controller.
  auto* service = engine::GameObject::Create("Service")->AddComponent<QamCharacterAnimationRuntimeBootstrap>().get();
  ASSERT_NE(service->Controller(), nullptr);

  service->BindAll();
  EXPECT_TRUE(Bound(player));
  EXPECT_TRUE(Bound(bot));
  EXPECT_FALSE(Bound(other)) << "the marker name compares with case";
  EXPECT_EQ(other.animator->runtimeAnimatorController(), nullptr);
  EXPECT_FALSE(authored->enabled()) << "the combat driver replaces the authored Speed driver";

  auto* botAnimator = bot.visual->gameObject()->GetComponent<engine::Animator>();
  ASSERT_NE(botAnimator, nullptr) << "a character without an animator gets one";
  for (engine::Animator* a : {player.animator, botAnimator}) {
    EXPECT_EQ(a->runtimeAnimatorController(), service->Controller());
    EXPECT_TRUE(a->enabled());
    EXPECT_FALSE(a->applyRootMotion());
    auto* ik = a->gameObject()->GetComponent<QamSupportHandIkDriver>();
    ASSERT_NE(ik, nullptr);
    EXPECT_TRUE(ik->enabled());
  }
  EXPECT_EQ(player.animator->cullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);
  EXPECT_EQ(botAnimator->cullingMode(), engine::AnimatorCullingMode::CullUpdateTransforms);

  auto* driver = player.visual->gameObject()->GetComponent<QamCombatAnimationDriver>();
  // If a later pass configured the driver again, its timed state would be cleared and the last
  // check would read an empty name.
  driver->PlayTimed("Hit", 0.22f);
  service->BindAll();
  service->BindAll();
  EXPECT_EQ(player.visual->gameObject()->GetComponents<QamCombatAnimationDriver>().size(), 1u);
  EXPECT_EQ(player.animator->gameObject()->GetComponents<QamSupportHandIkDriver>().size(), 1u);
  EXPECT_EQ(driver->ActiveTimedState(), "Hit") << "a bound driver keeps its state";
}

TEST_F(QamCharacterAnimationRuntimeBootstrapTest, WithoutTheControllerTheCharactersAnimationIsSwitchedOffSilently) {
  Load("Match");
  auto player = MakeFixtureCharacter("Player", {}, Named("QAM_PRODUCTION_CHARACTER", true));
  auto* service = engine::GameObject::Create("Service")->AddComponent<QamCharacterAnimationRuntimeBootstrap>().get();
  service->BindAll();
  ASSERT_TRUE(Bound(player));

  engine::Resources::Unregister(Content::kCombatControllerPath);
  log().Clear();
  // The first service still holds the controller in its cache, so a new component is needed whose
  // Awake finds nothing.
  auto* instanceless = engine::GameObject::Create("Copy")->AddComponent<QamCharacterAnimationRuntimeBootstrap>().get();
  ASSERT_EQ(instanceless->Controller(), nullptr);
  instanceless->BindAll();
  EXPECT_EQ(player.animator->runtimeAnimatorController(), nullptr);
  EXPECT_FALSE(player.animator->enabled());
  EXPECT_FALSE(player.visual->gameObject()->GetComponent<QamCombatAnimationDriver>()->enabled());
  // The log was cleared after the first binding, so this counts only what the missing resource
  // caused.
  EXPECT_EQ(log().Count(engine::LogType::Warning) + log().Count(engine::LogType::Error), 0);

  Content::RegisterCharacterContent();  // the resource is back: a later pass binds again
  // The same component, created without a controller, loads it within the pass; no scene load is
  // needed.
  instanceless->BindAll();
  EXPECT_TRUE(Bound(player));
  EXPECT_TRUE(player.animator->enabled());
}

TEST_F(QamCharacterAnimationRuntimeBootstrapTest, StartedInTheLobbyItBindsALaterMatchForTwelvePasses) {
  Load("Lobby");
  QamCharacterAnimationRuntimeBootstrap::Bootstrap();
  // The second call must find the claimed service and create nothing, hence a single object below.
  QamCharacterAnimationRuntimeBootstrap::Bootstrap();
  ASSERT_TRUE(QamCharacterAnimationRuntimeBootstrap::Instance());
  EXPECT_EQ(engine::GameObject::FindAll("QAM_CharacterAnimationRuntimeBootstrap", true).size(), 1u);
  auto early = MakeFixtureCharacter("Early", {}, Named("QAM_PRODUCTION_CHARACTER"));
  RunFor(1.0);
  EXPECT_FALSE(Bound(early)) << "no passes in the lobby";
  // Removed so that the match passes meet only the characters made after the load.
  engine::Destroy(early.root);

  // 1/64 s is exact in binary and 0.25 s is 16 such frames, so pass times don't drift through
  // rounding.
  const float dt = 1.0f / 64.0f;
  engine::SceneManager::LoadScene("Match");
  Step(dt);  // the load happens at the end of this frame
  auto first = MakeFixtureCharacter("First", {}, Named("QAM_PRODUCTION_CHARACTER"));
  Step(dt);
  EXPECT_TRUE(Bound(first)) << "the first pass one frame after the load";
  // By now the eleventh pass, 2.5 s after the first, is over, and only the twelfth at 2.75 s is
  // left to find the character made next.
  RunFor(2.6, dt);
  auto late = MakeFixtureCharacter("Late", {}, Named("QAM_PRODUCTION_CHARACTER"));
  RunFor(0.2, dt);
  EXPECT_TRUE(Bound(late)) << "the twelfth pass, 2.75 s after the first";
  // Made about 2.8 s after the first pass, beyond the last one.
  auto tooLate = MakeFixtureCharacter("TooLate", {}, Named("QAM_PRODUCTION_CHARACTER"));
  RunFor(2.0, dt);
  EXPECT_FALSE(Bound(tooLate)) << "the passes have ended";

  // Destroying the object runs OnDestroy, which releases the claim, so Instance becomes empty.
  engine::Destroy(QamCharacterAnimationRuntimeBootstrap::Instance()->gameObject());
  Step();
  EXPECT_FALSE(QamCharacterAnimationRuntimeBootstrap::Instance());
}

}  // namespace
}  // namespace Zor::BattleRoyale
