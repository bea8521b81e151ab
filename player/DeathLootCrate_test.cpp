/*
 * Exercises the crate from both sides: what reaches the looter's inventory and what remains in the
 * crate. The fixture builds a snapshot and a crate, and the tests then loot it by direct call, by
 * trigger contact or through a fake relay that records claims and lets the test answer them.
 * Offline tests see the result within the call, while online ones must answer the claim first. The
 * last two tests cover the model, the shader fallback and the placeholder renderers.
 */
#include "player/DeathLootCrate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/testing/EngineTest.h"
#include "player/PlayerInventory.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Inventory {
namespace {

using Combat::WeaponClass;
using engine::GameObject;
using Networking::testing::FakeNetworkTransport;
using Testing::TestPlayer;

class DeathLootCrateTest : public engine::testing::EngineTest {
 protected:
  // Clears registered resources such as the crate model, whose absence
  // WithoutTheCrateModelTheAuthoredLookStays depends on.
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  // The magazines hold different amounts, 7 and 11, so a mix-up of the two weapons would show. The
  // 30 heavy rounds keep the crate from being empty even with blank profiles, since TryLoot
  // refuses an empty one.
  static DeathInventorySnapshot Snapshot(const char* primary, const char* secondary, int heavyAmmo = 30) {
    DeathInventorySnapshot s;
    s.primaryWeaponProfile = primary;
    s.primaryWeaponMagazineAmmo = 7;
    s.secondaryWeaponProfile = secondary;
    s.secondaryWeaponMagazineAmmo = 11;
    s.heavyAmmo = heavyAmmo;
    return s;
  }

  // The default position lies far below, at y = -40, so that trigger contact does not loot the
  // crate before the test does. The collider is added first so that Awake finds it, and Initialize
  // comes last to replace the id Awake took from the object's name.
  static DeathLootCrate* MakeCrate(const DeathInventorySnapshot& s, engine::Vector3 position = {0, -40, 0},
                                   const char* id = "offline:Bot:12") {
    GameObject* go = GameObject::Create("DeathCrate");
    go->transform()->SetPosition(position);
    go->AddComponent<engine::BoxCollider>();
    DeathLootCrate* crate = go->AddComponent<DeathLootCrate>();
    crate->Initialize(id, s);
    return crate;
  }

  // Needs a weapon in hand, as ActiveWeapon is dereferenced unchecked.
  static WeaponClass InHand(const TestPlayer& p) { return p.inventory->ActiveWeapon()->Config()->weaponClass; }
};

TEST_F(DeathLootCrateTest, WeaponNamesByProfile) {
  const std::vector<std::pair<const char*, const char*>> cases = {{"smg", "Viper SMG"},   {"marksman", "Scout DMR"},
                                                                  {"heavy", "Heavy LMG"}, {"assault", "Assault Rifle"},
                                                                  {"shotgun", "Weapon"},  {"", "Weapon"}};
  for (const auto& [profile, name] : cases) EXPECT_EQ(DeathLootCrate::ResolveWeaponDisplayName(profile), name);
}

// Each take removes one weapon and queues the one given up, so the count stays 2. The queue goes
// from empty to rifle, then to rifle and DMR, and after the third take to DMR and LMG.
TEST_F(DeathLootCrateTest, WeaponsAreExchangedOneAtATimeAndTheCrateKeepsItsCount) {
  TestPlayer looter = TestPlayer::Make("Looter", true);  // the assault rifle in hand
  engine::Ref<DeathLootCrate> crate = MakeCrate(Snapshot("marksman", "heavy"));
  EXPECT_EQ(crate->WeaponLootCount(), 2);
  EXPECT_EQ(crate->NextWeaponDisplayName(), "Scout DMR");

  ASSERT_TRUE(crate->TryTakeNextWeapon(looter.inventory));
  EXPECT_TRUE(crate->NonWeaponLooted()) << "the rest of the loot comes with the first take";
  EXPECT_EQ(looter.inventory->HeavyAmmo(), 30);
  EXPECT_EQ(InHand(looter), WeaponClass::Marksman);
  EXPECT_EQ(looter.inventory->ActiveWeapon()->AmmoInMagazine(), 7);
  EXPECT_EQ(crate->WeaponLootCount(), 2);
  EXPECT_EQ(crate->NextWeaponDisplayName(), "Heavy LMG");

  ASSERT_TRUE(crate->TryTakeNextWeapon(looter.inventory));
  EXPECT_EQ(InHand(looter), WeaponClass::LMG);
  EXPECT_EQ(crate->WeaponLootCount(), 2);
  EXPECT_EQ(crate->Contents().primaryWeaponProfile, "");
  EXPECT_EQ(crate->Contents().secondaryWeaponMagazineAmmo, 0);

  ASSERT_TRUE(crate->TryTakeNextWeapon(looter.inventory));
  EXPECT_EQ(InHand(looter), WeaponClass::Assault) << "the oldest swapped weapon comes back first";
  EXPECT_EQ(crate->WeaponLootCount(), 2);
  // The non-weapon loot is gone, but two weapons still wait in the queue, so the crate has to
  // outlast the step.
  Step();
  EXPECT_TRUE(crate.valid());
}

TEST_F(DeathLootCrateTest, ACrateWithoutWeaponsGoesWhenItsLootIsTaken) {
  TestPlayer looter = TestPlayer::Make("Looter", true);
  // Blank profiles leave only the 30 heavy rounds, so Transfer finds no weapon and destroys the
  // crate within the same TryLoot call.
  engine::Ref<DeathLootCrate> crate = MakeCrate(Snapshot("", ""));
  EXPECT_FALSE(crate->HasWeaponLoot());
  EXPECT_EQ(crate->NextWeaponDisplayName(), "Weapon");
  EXPECT_FALSE(crate->TryLoot(nullptr));
  ASSERT_TRUE(crate->TryLoot(looter.inventory));
  EXPECT_FALSE(crate.valid()) << "nothing is left in it";
  EXPECT_EQ(looter.inventory->HeavyAmmo(), 30);
}

TEST_F(DeathLootCrateTest, EmptyHandsCannotTakeAWeapon) {
  TestPlayer looter = TestPlayer::Make("Looter", false);
  DeathLootCrate* crate = MakeCrate(Snapshot("marksman", ""));
  // The non-weapon loot is handled first, then TryPickup refuses because there is no weapon to
  // exchange; the crate's weapon must still be there.
  EXPECT_FALSE(crate->TryTakeNextWeapon(looter.inventory));
  EXPECT_EQ(crate->WeaponLootCount(), 1);
  EXPECT_EQ(crate->Contents().primaryWeaponProfile, "marksman");
  EXPECT_FALSE(crate->TryTakeNextWeapon(GameObject::Create("No inventory")->transform()));
}

TEST_F(DeathLootCrateTest, WalkingInTakesTheNonWeaponLoot) {
  TestPlayer looter = TestPlayer::Make("Looter", false, {}, true);
  DeathLootCrate* crate = MakeCrate(Snapshot("smg", ""), {0.0f, 1.0f, 0.0f});
  EXPECT_TRUE(crate->GetComponent<engine::Collider>()->isTrigger());
  // Nothing here calls TryLoot, so the loot can arrive only through OnTriggerEnter once the
  // simulation runs.
  RunFor(0.1);
  EXPECT_TRUE(crate->NonWeaponLooted());
  EXPECT_EQ(looter.inventory->HeavyAmmo(), 30);
}

// Crosses who the answer is for with whether it was accepted. Only an own acceptance moves the 30
// rounds, only another player's acceptance removes the crate, and only another player's refusal
// leaves the own claim waiting.
TEST_F(DeathLootCrateTest, OnlineClaimAnswerTable) {
  struct Case {
    const char* name;
    const char* answerFor;
    bool accepted;
    bool looted;     // the non-weapon loot reached the looter
    bool crateGone;  // removed on this client
    bool pending;    // the claim still waits
  };
  const std::vector<Case> cases = {
      {"own claim accepted", "user-1", true, true, false, false},
      {"another player's claim accepted", "user-2", true, false, true, false},
      {"own claim refused", "user-1", false, false, false, false},
      {"another player's claim refused", "user-2", false, false, false, true},
  };
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlayer looter = TestPlayer::Make(c.name, true);
    // The case name serves as crate id, giving each case its own claim key; crates surviving from
    // earlier cases therefore ignore the later answers.
    engine::Ref<DeathLootCrate> crate = MakeCrate(Snapshot("marksman", ""), {0, -40, 0}, c.name);
    relay->lootClaims.clear();

    EXPECT_FALSE(crate->TryTakeNextWeapon(looter.inventory)) << "online the weapons wait for the claim";
    ASSERT_EQ(relay->lootClaims.size(), 1u);
    EXPECT_EQ(relay->lootClaims[0].lootId, std::string("crate:") + c.name);
    EXPECT_EQ(relay->lootClaims[0].playerId, "user-1");
    EXPECT_TRUE(crate->ClaimPending());
    // A claim is already pending, so a second attempt is turned down before it reaches the relay.
    EXPECT_FALSE(crate->TryLoot(looter.inventory));

    relay->AnswerClaim(c.answerFor, crate->ClaimKey(), c.accepted);
    Step();
    EXPECT_EQ(looter.inventory->HeavyAmmo(), c.looted ? 30 : 0);
    EXPECT_EQ(!crate.valid(), c.crateGone);
    // An accepted claim of another player destroys the crate, so its state can be read only in the
    // other cases.
    if (crate) EXPECT_EQ(crate->ClaimPending(), c.pending);
    if (c.looted) {
      EXPECT_TRUE(crate->TryTakeNextWeapon(looter.inventory));
      EXPECT_EQ(InHand(looter), WeaponClass::Marksman);
    }
  }
}

TEST_F(DeathLootCrateTest, OnlineWithoutAConnectedRelayTheCrateIsLootedLocally) {
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  // The match counts as online but the relay is down, which must lead TryLoot into its local
  // branch: the loot arrives at once and no claim is recorded.
  relay->connected = false;
  TestPlayer looter = TestPlayer::Make("Looter", true);
  DeathLootCrate* crate = MakeCrate(Snapshot("marksman", ""));
  EXPECT_TRUE(crate->TryTakeNextWeapon(looter.inventory));
  EXPECT_EQ(looter.inventory->HeavyAmmo(), 30);
  EXPECT_TRUE(relay->lootClaims.empty());
}

TEST_F(DeathLootCrateTest, LookUsesTheCrateModelAndTheFirstShaderOfTheChain) {
  Testing::RegisterBoxModel(DeathLootCrate::ModelResource, {1, 1, 1}, false, "Mk1");
  struct Case {
    const char* name;
    bool resourceShader;
    bool namedShader;
    const char* expectedShader;
  };
  // Each case takes away one more source: with both registered the resource wins, then the shader
  // found by name, then the engine's standard one.
  const std::vector<Case> cases = {
      {"resource", true, true, "Tests/MobileSafeResource"},
      {"by name", false, true, "Zor/MobileSafeLit"},
      {"platform standard", false, false, "Engine/Standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model registered before the loop still serves the later cases, so resources outlast
    // RestartApplication and the shader entry has to be removed by hand.
    engine::Resources::Unregister(DeathLootCrate::ShaderResource);
    if (c.resourceShader)
      engine::Resources::RegisterAsset(
          std::string(DeathLootCrate::ShaderResource),
          std::make_shared<engine::Shader>("Tests/MobileSafeResource", std::vector<engine::ShaderProperty>{}));
    if (c.namedShader)
      engine::Shader::Register(
          std::make_shared<engine::Shader>("Zor/MobileSafeLit", std::vector<engine::ShaderProperty>{}));
    GameObject* go = GameObject::Create("Crate");
    // The placeholder must exist before the crate component is added, because Awake hides the
    // renderers it finds at that moment.
    engine::MeshRenderer* placeholder =
        GameObject::Create("Placeholder", go->transform())->AddComponent<engine::MeshRenderer>();
    go->AddComponent<DeathLootCrate>();
    EXPECT_FALSE(placeholder->enabled());
    engine::Transform* look = go->transform()->Find(DeathLootCrate::ModelChildName);
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(look->localScale().x, 0.85f);
    const auto renderers = look->gameObject()->GetComponentsInChildren<engine::Renderer>(true);
    ASSERT_FALSE(renderers.empty());
    auto material = renderers[0]->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader()->name(), c.expectedShader);
    EXPECT_EQ(material->hideFlags(), engine::HideFlags::DontSave);
    RestartApplication();  // a fresh shader registry
  }
}

// EnsureLook returns before it disables any renderer when the model cannot be loaded. Initialize
// is not called here, so the id is the object's name, "Crate".
TEST_F(DeathLootCrateTest, WithoutTheCrateModelTheAuthoredLookStays) {
  GameObject* go = GameObject::Create("Crate");
  engine::MeshRenderer* own = GameObject::Create("Own look", go->transform())->AddComponent<engine::MeshRenderer>();
  DeathLootCrate* crate = go->AddComponent<DeathLootCrate>();
  EXPECT_TRUE(own->enabled());
  EXPECT_EQ(go->transform()->Find(DeathLootCrate::ModelChildName), nullptr);
  EXPECT_EQ(crate->CrateId(), "Crate");
}

}  // namespace
}  // namespace Zor::Inventory
