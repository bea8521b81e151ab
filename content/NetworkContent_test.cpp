#include "content/NetworkContent.h"

#include <gtest/gtest.h>

#include "content/CharacterContent.h"
#include "content/testing/MatchSceneTest.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/testing/EngineTest.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkAppearanceSync.h"
#include "networking/RemotePlayerProxy.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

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
}

TEST_F(NetworkContentTest, TheRemotePlayersBodyWearsCatalogItemsAndHidesWhatTheyCover) {
  RegisterCharacterContent();
  RegisterNetworkContent();
  engine::GameObject* copy = engine::Instantiate(engine::Resources::LoadTemplate(kRemotePlayerPath));
  auto* body = copy->GetComponentInChildren<Presentation::ModularCharacterCosmetics>(true);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->anchors.size(), 6u);
  EXPECT_EQ(body->bodyRegions.size(), 5u);
  for (const auto& entry : body->anchors) {
    ASSERT_TRUE(entry.anchor) << "remapped into the copy";
    EXPECT_TRUE(entry.anchor->IsChildOf(copy->transform()));
  }
  const auto catalog = engine::Resources::Load<Presentation::CosmeticCatalog>(kStarterCosmeticCatalogPath);
  ASSERT_NE(catalog, nullptr);
  for (const char* id : {"head_night", "torso_sand"}) body->Equip(catalog->Find(std::string(id)));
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
  EXPECT_EQ(body->EquippedInstance(Presentation::CosmeticSlot::Head)->transform()->parent()->gameObject()->name(),
            "Anchor_Head");
}

class MatchNetworkObjectsTest : public testing::MatchSceneTest {};

TEST_F(MatchNetworkObjectsTest, OfflineTheScenesTransportStaysIdleAndNothingIsSent) {
  BootMatchScene();
  RunFor(3.0);
  auto* transportObject = engine::GameObject::Find(Networking::MatchNetworkRuntimeInstaller::kTransportObjectName);
  ASSERT_NE(transportObject, nullptr);
  auto* transport = transportObject->GetComponent<Networking::CloudflareWebSocketTransport>();
  EXPECT_EQ(engine::FindObjectsOfType<Networking::CloudflareWebSocketTransport>().size(), 1u);
  EXPECT_FALSE(transport->IsConnected());
  EXPECT_FALSE(transport->IsConfigured());
  auto* sync = engine::FindObjectOfType<Networking::NetworkAppearanceSync>();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->Transport(), transport);
  EXPECT_NE(sync->catalog, nullptr);
  EXPECT_NE(sync->cosmeticsBackend.get(), nullptr);
  EXPECT_FALSE(sync->LocalSent());
  EXPECT_EQ(log().CountContaining("ZOR Network"), 0) << log().Dump();
}

}  // namespace
}  // namespace Zor::Content
