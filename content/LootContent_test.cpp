/*
 * Checks the loot content from both ends: the paths against the constants the game code holds, and
 * the models and shaders through the runtime components that use them. The fixture registers the
 * content before each test, and the second test relies on that, since the components are expected
 * to have their visuals as soon as they are added.
 */
#include "content/LootContent.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/testing/EngineTest.h"
#include "match/AirdropDropRuntime.h"
#include "match/RuntimeLootDirector.h"
#include "player/DeathLootCrate.h"
#include "player/LootPickup.h"
#include "player/SmokeCloudRuntime.h"

namespace Zor::Content {
namespace {

class LootContentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterLootContent();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(LootContentTest, EverySixPathsLoadUnderTheNamesTheGameAsksFor) {
  for (std::string_view path : {kWorldLootCratePath, kAirdropCratePath, kAirdropParachutePath, kDeathCratePath})
    EXPECT_TRUE(engine::Resources::LoadTemplate(path).valid()) << path;
  // The content header spells these paths out itself, so they have to be kept equal to the
  // constants of the loot code; a change on one side alone fails here.
  EXPECT_EQ(kWorldLootCratePath, BattleRoyale::RuntimeLootDirector::CrateResource);
  EXPECT_EQ(kAirdropCratePath, BattleRoyale::AirdropDropRuntime::CrateModelResource);
  EXPECT_EQ(kAirdropParachutePath, BattleRoyale::AirdropDropRuntime::ParachuteResource);
  EXPECT_EQ(kDeathCratePath, Inventory::DeathLootCrate::ModelResource);
  ASSERT_NE(engine::Shader::Load(kMobileSafeShaderPath), nullptr);
  ASSERT_NE(engine::Shader::Load(kSoftSmokeShaderPath), nullptr);
  // Pointer equality: finding by name and loading by path must give the one shared object, not two
  // shaders with equal names.
  EXPECT_EQ(engine::Shader::Find("Zor/MobileSafeLit"), engine::Shader::Load(kMobileSafeShaderPath));
  EXPECT_EQ(engine::Shader::Find("Zor/QamSoftSmoke"), engine::Shader::Load(kSoftSmokeShaderPath));
}

TEST_F(LootContentTest, TheStandInsServeTheLootCode) {
  auto item = std::make_shared<Inventory::InventoryItem>();
  item->itemId = "medkit";
  Inventory::LootPickup* pickup = BattleRoyale::RuntimeLootDirector::SpawnDynamicWeaponPickup(item, "id", {});
  ASSERT_NE(pickup, nullptr);
  EXPECT_FALSE(pickup->GetComponentsInChildren<engine::Renderer>().empty());

  engine::GameObject* drop = engine::GameObject::Create("Airdrop_000");
  auto runtime = drop->AddComponent<BattleRoyale::AirdropDropRuntime>();
  // No update is run in between: adding the component alone must already have attached both
  // models.
  EXPECT_TRUE(runtime->HasCrateVisual());
  EXPECT_TRUE(runtime->HasParachuteVisual());

  engine::GameObject* crate = engine::GameObject::Create("DeathCrate");
  crate->AddComponent<Inventory::DeathLootCrate>();
  engine::Transform* look = crate->transform()->Find(Inventory::DeathLootCrate::ModelChildName);
  ASSERT_NE(look, nullptr);
  // Comparing the shader's name catches a model that loaded but ended up on another shader.
  EXPECT_EQ(look->GetComponentInChildren<engine::Renderer>()->sharedMaterial()->shader()->name(), "Zor/MobileSafeLit");

  auto* smoke = Combat::SmokeCloudRuntime::Spawn({});
  EXPECT_EQ(smoke->GetComponent<engine::ParticleSystemRenderer>()->sharedMaterial()->shader()->name(),
            "Zor/QamSoftSmoke");
}

}  // namespace
}  // namespace Zor::Content
