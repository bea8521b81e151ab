#include "content/NetworkContent.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/testing/EngineTest.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/RemotePlayerAnimationDriver.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Content {
namespace {

class NetworkContentTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(NetworkContentTest, RemotePlayerTemplateCarriesTheProxyAndABodyCapsule) {
  RegisterNetworkContent();
  // The path the network installer loads.
  const auto remote = engine::Resources::LoadTemplate(Networking::MatchNetworkRuntimeInstaller::kRemotePlayerPath);
  ASSERT_TRUE(remote.valid());
  engine::GameObject* copy = engine::Instantiate(remote, {5, 0, 5}, engine::Quaternion::identity());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetComponent<Networking::RemotePlayerProxy>(), nullptr);
  auto* capsule = copy->GetComponent<engine::CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->height(), 2.0f);
  EXPECT_EQ(capsule->center(), engine::Vector3(0.0f, 1.0f, 0.0f));
  // The proxy's visuals are the copy's own children; the parachute starts hidden.
  auto* proxy = copy->GetComponent<Networking::RemotePlayerProxy>();
  ASSERT_NE(proxy->bodyVisual.get(), nullptr);
  ASSERT_NE(proxy->parachuteVisual.get(), nullptr);
  EXPECT_EQ(proxy->bodyVisual->transform()->parent(), copy->transform());
  EXPECT_EQ(proxy->bodyVisual->name(), "Body");
  EXPECT_EQ(proxy->parachuteVisual->transform()->parent(), copy->transform());
  EXPECT_EQ(proxy->parachuteVisual->name(), "Parachute");
  EXPECT_FALSE(proxy->parachuteVisual->activeSelf());
  auto* animator = copy->GetComponentInChildren<engine::Animator>(true);
  ASSERT_NE(animator, nullptr);
  EXPECT_NE(animator->gameObject(), copy);
  EXPECT_FALSE(animator->isInitialized()) << "the driver loads the controller";
}

TEST_F(NetworkContentTest, TheDriverLoadsTheControllerWithItsSixteenStatesAndSpeed) {
  RegisterNetworkContent();
  engine::GameObject* copy = engine::Instantiate(
      engine::Resources::LoadTemplate(Networking::MatchNetworkRuntimeInstaller::kRemotePlayerPath), {0, 0, 0},
      engine::Quaternion::identity());
  auto* driver = copy->AddComponent<Networking::RemotePlayerAnimationDriver>().get();
  driver->Configure(nullptr);
  engine::Animator* animator = driver->Animator();
  ASSERT_NE(animator, nullptr);
  ASSERT_TRUE(animator->isInitialized());
  EXPECT_TRUE(animator->HasParameter("Speed"));
  EXPECT_EQ(animator->GetLayerName(0), "Base Layer");
  const char* states[] = {"Locomotion", "AimLocomotion", "Crouch",  "AimCrouch", "Prone",  "JumpStart",
                          "JumpLoop",   "JumpLand",      "Shoot",   "Hit",       "Revived", "Reload",
                          "Heal",       "Driving",       "Downed",  "Death"};
  for (const char* state : states)
    EXPECT_TRUE(animator->HasState(0, engine::Animator::StringToHash(std::string("Base Layer.") + state))) << state;
  EXPECT_EQ(BuildRemoteCombatController()->layers()[0].states.size(), std::size(states));
  EXPECT_EQ(animator->cullingMode(), engine::AnimatorCullingMode::CullUpdateTransforms);
  EXPECT_FALSE(animator->applyRootMotion());
}

}  // namespace
}  // namespace Zor::Content
