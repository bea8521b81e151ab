/*
 * Follows weapon drops through both routes of the runtime. Offline tests look at the pickup right
 * after RequestDrop, while online tests use a fake relay that stores sent drops and delivers one
 * only when the test raises LootDropReceived, which separates sending from placing. Further tests
 * cover failed drops, the timed search for a transport and the start-up hook. Each test runs on
 * the engine fixture, with the world crate registered first, except the one that checks the state
 * without an application.
 */
#include "player/DynamicWeaponLootRuntime.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/testing/EngineTest.h"
#include "player/LootPickup.h"
#include "player/StockWeaponConfigs.h"
#include "player/WeaponLootCodec.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Inventory {
namespace {

using engine::GameObject;
using engine::Vector3;
using Networking::testing::FakeNetworkTransport;

// The 12 hexadecimal digits are random, so the id is matched by its form and not by its value.
const std::regex kOfflineId("drop:offline:[0-9a-f]{12}");

class DynamicWeaponLootRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Testing::RegisterWorldCrate();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  // Gives the weapon 12 rounds, a sight and a grip but no muzzle or magazine, so the online test
  // can check filled and empty attachment ids alike.
  static std::shared_ptr<InventoryItem> Weapon(const char* profile) {
    auto item = WeaponLootCodec::BuildWeaponItem(profile, 12, "optic_2x", "", "", "grip_vertical");
    return item;
  }
  static std::vector<LootPickup*> Pickups() { return engine::FindObjectsOfType<LootPickup>(); }
};

// A plain TEST without the fixture, because the instance slot is kept per application and here
// there must be none.
TEST(DynamicWeaponLootRuntimeWithoutApplication, InstanceIsEmpty) {
  ASSERT_EQ(engine::Application::Current(), nullptr);
  EXPECT_FALSE(DynamicWeaponLootRuntime::Instance().valid());
}

TEST_F(DynamicWeaponLootRuntimeTest, OfflineAWeaponIsPlacedAsAManualPickupUnderAnOfflineId) {
  // A missing item and a medkit are refused before FindOrCreate is reached, so neither places a
  // pickup.
  EXPECT_FALSE(DynamicWeaponLootRuntime::RequestDrop(nullptr, {}));
  auto medkit = std::make_shared<InventoryItem>();
  medkit->type = InventoryItemType::Medkit;
  EXPECT_FALSE(DynamicWeaponLootRuntime::RequestDrop(medkit, {}));
  EXPECT_TRUE(Pickups().empty());

  ASSERT_TRUE(DynamicWeaponLootRuntime::RequestDrop(Weapon("smg"), {3.0f, 1.0f, 4.0f}));
  auto runtime = DynamicWeaponLootRuntime::Instance();
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->gameObject()->name(), DynamicWeaponLootRuntime::ObjectName);
  EXPECT_EQ(runtime->SpawnedDynamicCount(), 1);
  ASSERT_EQ(Pickups().size(), 1u);
  LootPickup* pickup = Pickups()[0];
  EXPECT_TRUE(std::regex_match(pickup->LootId(), kOfflineId)) << pickup->LootId();
  EXPECT_TRUE(pickup->RequiresInteraction());
  // The pickup rests 0.16 above the requested height of 1.
  EXPECT_NEAR(pickup->transform()->position().y, 1.16f, 1e-5f);
}

// Offline the item itself is handed to the pickup and needs no description for other clients, so
// an empty profile doesn't stop it.
TEST_F(DynamicWeaponLootRuntimeTest, OfflineAWeaponWithoutALootProfileIsStillPlaced) {
  auto odd = std::make_shared<InventoryItem>();
  odd->type = InventoryItemType::Weapon;
  odd->itemId = "shotgun";
  odd->weaponConfig = Combat::StockWeaponConfigs::BuildPrimary(0);
  // The config is held as const, so the cast is needed to give it a class for which the codec has
  // no profile.
  std::const_pointer_cast<Combat::WeaponConfig>(odd->weaponConfig)->weaponClass = Combat::WeaponClass::Shotgun;
  ASSERT_EQ(WeaponLootCodec::ProfileForConfig(odd->weaponConfig.get()), "");
  ASSERT_TRUE(DynamicWeaponLootRuntime::RequestDrop(odd, {}));
  ASSERT_EQ(Pickups().size(), 1u);
  // Compares the pointers: the pickup holds the very same item, not one rebuilt from a profile.
  EXPECT_EQ(Pickups()[0]->Item(), odd);
}

TEST_F(DynamicWeaponLootRuntimeTest, WithoutTheCrateTemplateTheDropFailsWithTheError) {
  // Takes away the crate that SetUp registered, so the placement fails and its loot id isn't
  // recorded.
  engine::Resources::Clear();
  EXPECT_FALSE(DynamicWeaponLootRuntime::RequestDrop(Weapon("assault"), {}));
  EXPECT_TRUE(log().Contains("ZOR Loot: authored military crate resource is missing"));
  EXPECT_EQ(DynamicWeaponLootRuntime::Instance()->SpawnedDynamicCount(), 0);
}

TEST_F(DynamicWeaponLootRuntimeTest, OnlineADropIsSentAndPlacedOnlyWhenTheRelayDeliversIt) {
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  ASSERT_TRUE(DynamicWeaponLootRuntime::RequestDrop(Weapon("marksman"), {1.0f, 2.0f, 3.0f}));
  // The request succeeded, yet nothing stands in the world until the event is raised below.
  EXPECT_TRUE(Pickups().empty());
  ASSERT_EQ(relay->lootDrops.size(), 1u);
  const auto& drop = relay->lootDrops[0];
  EXPECT_EQ(drop.playerId, "user-1");
  EXPECT_TRUE(std::regex_match(drop.lootId, std::regex("drop:user-1:[0-9a-f]{12}"))) << drop.lootId;
  EXPECT_EQ(drop.weaponProfile, "marksman");
  EXPECT_EQ(drop.magazineAmmo, 12);
  EXPECT_EQ(drop.opticId, "optic_2x");
  EXPECT_EQ(drop.gripId, "grip_vertical");
  EXPECT_EQ(drop.muzzleId, "");
  EXPECT_EQ(drop.position, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_DOUBLE_EQ(drop.timestamp, engine::Time::realtimeSinceStartup());

  relay->LootDropReceived.Raise(drop);
  relay->LootDropReceived.Raise(drop);  // a repeated delivery is ignored
  ASSERT_EQ(Pickups().size(), 1u);
  EXPECT_EQ(Pickups()[0]->LootId(), drop.lootId);
  EXPECT_EQ(Pickups()[0]->Item()->weaponConfig->weaponClass, Combat::WeaponClass::Marksman);
  EXPECT_EQ(DynamicWeaponLootRuntime::Instance()->SpawnedDynamicCount(), 1);

  Networking::NetworkLootDropEvent blank = drop;
  // This copy has a blank loot id and is dropped by the first check in HandleDrop. The next has a
  // new id but a profile the codec can't build, so it passes that check and fails at the item.
  blank.lootId = " ";
  relay->LootDropReceived.Raise(blank);
  Networking::NetworkLootDropEvent unknown = drop;
  unknown.lootId = "drop:user-2:abc";
  unknown.weaponProfile = "trebuchet";
  relay->LootDropReceived.Raise(unknown);
  EXPECT_EQ(Pickups().size(), 1u);
}

TEST_F(DynamicWeaponLootRuntimeTest, OnlineWithoutAConnectedRelayOrProfileTheWeaponIsLostWithAWarning) {
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  relay->connected = false;
  EXPECT_FALSE(DynamicWeaponLootRuntime::RequestDrop(Weapon("assault"), {}));
  EXPECT_FALSE(DynamicWeaponLootRuntime::RequestDrop(Weapon("smg"), {}));
  // Each failed request logs its own warning, so two requests give two.
  EXPECT_EQ(log().CountContaining(DynamicWeaponLootRuntime::kRelayNotConnectedWarning), 2);

  // With the relay connected again, the missing config is the one reason left for the failure.
  relay->connected = true;
  auto odd = Weapon("assault");
  odd->weaponConfig = nullptr;
  EXPECT_FALSE(DynamicWeaponLootRuntime::RequestDrop(odd, {}));
  EXPECT_TRUE(log().Contains(std::string(DynamicWeaponLootRuntime::kNoProfileWarning)));
  EXPECT_TRUE(relay->lootDrops.empty());
  EXPECT_TRUE(Pickups().empty());
}

// Awake subscribes to nothing, as no relay exists yet, and sets the next search 0.5 s ahead. The
// relay appears after 0.1 s and is still unnoticed at 0.2 s; running 0.4 s more reaches 0.6 s,
// past the search time, and the handler is registered.
TEST_F(DynamicWeaponLootRuntimeTest, FindsALateTransportEveryHalfSecondOfUnscaledTime) {
  DynamicWeaponLootRuntime* runtime =
      GameObject::Create("QAM_DynamicWeaponLootRuntime")->AddComponent<DynamicWeaponLootRuntime>();
  EXPECT_EQ(DynamicWeaponLootRuntime::Instance().get(), runtime);
  Step(0.1f);
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  Step(0.1f);
  EXPECT_EQ(relay->LootDropReceived.count(), 0);
  RunFor(0.4, 0.1f);
  EXPECT_EQ(relay->LootDropReceived.count(), 1);
  // Destroying the runtime must remove its handler from the relay and empty the instance slot.
  engine::DestroyImmediate(runtime->gameObject());
  EXPECT_EQ(relay->LootDropReceived.count(), 0);
  EXPECT_FALSE(DynamicWeaponLootRuntime::Instance());
}

TEST_F(DynamicWeaponLootRuntimeTest, TheStartUpHookActsOnlyInAMatchScene) {
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  // Registered in lower case to show that the comparison with "Match" ignores case.
  engine::SceneManager::RegisterScene("match", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  Step();
  DynamicWeaponLootRuntime::InstallForFirstScene();
  EXPECT_EQ(engine::FindObjectOfType<DynamicWeaponLootRuntime>(), nullptr);

  engine::SceneManager::LoadScene("match");
  Step();
  DynamicWeaponLootRuntime::InstallForFirstScene();
  // The second call finds the instance and returns, so one runtime remains.
  DynamicWeaponLootRuntime::InstallForFirstScene();
  const auto all = engine::FindObjectsOfType<DynamicWeaponLootRuntime>();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->gameObject()->name(), DynamicWeaponLootRuntime::ObjectName);
  EXPECT_EQ(DynamicWeaponLootRuntime::Instance().get(), all[0]);
}

}  // namespace
}  // namespace Zor::Inventory
