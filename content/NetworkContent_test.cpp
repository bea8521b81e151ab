/*
 * Checks the remote player template and the match scene's relay objects through the paths and
 * names that the running game uses. The template tests register the content, instantiate a copy
 * and inspect the copy rather than the template, which also proves that references between its
 * parts follow the copy. One test attaches the animation driver to see the controller load,
 * another dresses the body from the starter catalog, and the last boots a whole match scene
 * offline to confirm that the transport and the appearance sync stay quiet.
 */
#include "content/NetworkContent.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "content/CharacterContent.h"
#include "content/testing/MatchSceneTest.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/testing/EngineTest.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkAppearanceSync.h"
#include "networking/RemotePlayerAnimationDriver.h"
#include "networking/RemotePlayerProxy.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Content {
namespace {

class NetworkContentTest : public engine::testing::EngineTest {
 protected:
  // Registrations go through static functions and are not tied to the fixture, so they are cleared
  // here to keep one test's templates from reaching the next.
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(NetworkContentTest, RemotePlayerTemplateCarriesTheProxyCapsuleAndVisuals) {
  // Registration uses kRemotePlayerPath while the load below uses the installer's own constant, so
  // the test fails if the two paths drift apart.
  RegisterNetworkContent();
  // The path the network installer loads.
  const auto remote = engine::Resources::LoadTemplate(Networking::MatchNetworkRuntimeInstaller::kRemotePlayerPath);
  ASSERT_TRUE(remote.valid());
  // The copy is placed away from the origin, yet the capsule's centre is still expected at (0, 1,
  // 0), because it is a local offset.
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
  // One body: the modular one that appearances dress.
  EXPECT_NE(proxy->bodyVisual->GetComponent<Presentation::ModularCharacterCosmetics>(), nullptr);
  // Each comparison adds 0 or 1, so the sum is the number of direct children called "Body". A
  // second one would be a body that the proxy does not hide.
  int bodies = 0;
  for (engine::Transform* child : copy->transform()->children()) bodies += child->gameObject()->name() == "Body";
  EXPECT_EQ(bodies, 1);
  EXPECT_EQ(proxy->parachuteVisual->transform()->parent(), copy->transform());
  EXPECT_EQ(proxy->parachuteVisual->name(), "Parachute");
  EXPECT_FALSE(proxy->parachuteVisual->activeSelf());
  // The true argument widens the search to inactive objects. The animator must sit on a child, not
  // on the root itself.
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
  // No target is passed, which is enough here: the call is expected to find the child animator and
  // give it the controller.
  driver->Configure(nullptr);
  engine::Animator* animator = driver->Animator();
  ASSERT_NE(animator, nullptr);
  ASSERT_TRUE(animator->isInitialized());
  EXPECT_TRUE(animator->HasParameter("Speed"));
  EXPECT_EQ(animator->GetLayerName(0), "Base Layer");
  const char* states[] = {"Locomotion", "AimLocomotion", "Crouch",  "AimCrouch", "Prone",  "JumpStart",
                          "JumpLoop",   "JumpLand",      "Shoot",   "Hit",       "Revived", "Reload",
                          "Heal",       "Driving",       "Downed",  "Death"};
  // States are looked up by the hash of their full name, layer first, as in "Base Layer.Crouch".
  // Renaming the layer would therefore break every lookup even if the state names stayed the same.
  for (const char* state : states)
    EXPECT_TRUE(animator->HasState(0, engine::Animator::StringToHash(std::string("Base Layer.") + state))) << state;
  // The loop above proves that each listed name exists; the equal count proves that the layer has
  // no state beyond the list.
  EXPECT_EQ(BuildRemoteCombatController()->layers()[0].states.size(), std::size(states));
  EXPECT_EQ(animator->cullingMode(), engine::AnimatorCullingMode::CullUpdateTransforms);
  EXPECT_FALSE(animator->applyRootMotion());
}

TEST_F(NetworkContentTest, TheRemotePlayersBodyWearsCatalogItemsAndHidesWhatTheyCover) {
  RegisterCharacterContent();
  RegisterNetworkContent();
  engine::GameObject* copy = engine::Instantiate(engine::Resources::LoadTemplate(kRemotePlayerPath));
  auto* body = copy->GetComponentInChildren<Presentation::ModularCharacterCosmetics>(true);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->anchors.size(), 6u);
  EXPECT_EQ(body->bodyRegions.size(), 5u);
  // An anchor still pointing into the template would place cosmetics on the wrong object, so each
  // one must lie under this copy's root.
  for (const auto& entry : body->anchors) {
    ASSERT_TRUE(entry.anchor) << "remapped into the copy";
    EXPECT_TRUE(entry.anchor->IsChildOf(copy->transform()));
  }
  const auto catalog = engine::Resources::Load<Presentation::CosmeticCatalog>(kStarterCosmeticCatalogPath);
  ASSERT_NE(catalog, nullptr);
  // Two items are worn at once and each covers two regions: the head item hides Head and Hair, the
  // torso item hides Torso and Arms. Legs is covered by neither and serves as the control.
  for (const char* id : {"head_night", "torso_sand"}) body->Equip(catalog->Find(std::string(id)));
  // Reads the renderer's enabled flag, because a covered region keeps its object and only stops
  // drawing. The region has to exist under "Body" with the prefix "Region_".
  const auto shown = [&](const char* region) {
    return copy->transform()
        ->Find(std::string("Body/Region_") + region)
        ->gameObject()
        ->GetComponent<engine::Renderer>()
        ->enabled();
  };
  EXPECT_FALSE(shown("Head"));
  EXPECT_FALSE(shown("Hair"));
  EXPECT_FALSE(shown("Torso"));
  EXPECT_FALSE(shown("Arms"));
  EXPECT_TRUE(shown("Legs"));
  // The equipped item must hang from the head anchor itself, so that it moves with it.
  EXPECT_EQ(body->EquippedInstance(Presentation::CosmeticSlot::Head)->transform()->parent()->gameObject()->name(),
            "Anchor_Head");
}

class MatchNetworkObjectsTest : public testing::MatchSceneTest {};

TEST_F(MatchNetworkObjectsTest, OfflineTheScenesTransportStaysIdleAndNothingIsSent) {
  BootMatchScene();
  // Three seconds of play give any start-up code the chance to connect, configure or send before
  // the state is read.
  RunFor(3.0);
  auto* transportObject = engine::GameObject::Find(Networking::MatchNetworkRuntimeInstaller::kTransportObjectName);
  ASSERT_NE(transportObject, nullptr);
  auto* transport = transportObject->GetComponent<Networking::CloudflareWebSocketTransport>();
  // Exactly one transport in the scene shows that nothing added a second beside the authored one,
  // which the sync is checked against below.
  EXPECT_EQ(engine::FindObjectsOfType<Networking::CloudflareWebSocketTransport>().size(), 1u);
  EXPECT_FALSE(transport->IsConnected());
  EXPECT_FALSE(transport->IsConfigured());
  auto* sync = engine::FindObjectOfType<Networking::NetworkAppearanceSync>();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->Transport(), transport);
  EXPECT_NE(sync->catalog, nullptr);
  EXPECT_NE(sync->cosmeticsBackend.get(), nullptr);
  EXPECT_FALSE(sync->LocalSent());
  // The whole log is printed on failure, which shows the line that broke the silence.
  EXPECT_EQ(log().CountContaining("ZOR Network"), 0) << log().Dump();
}

}  // namespace
}  // namespace Zor::Content
