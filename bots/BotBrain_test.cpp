/*
 * Builds whole bots in a small scene and checks what their brain leaves behind: its state, the
 * motor's destination, the active weapon, the pickups and the enemy's health. The table test
 * scripts the random draws and steps one frame, so each row pins down one decision and its limits.
 * The other tests let time run to watch healing, death, absent companions, looting, firing and
 * difficulty tuning. In the table a scene is arranged first, then the brain is configured, then
 * draws are queued, and only then does the frame run. Tests that need continuous sight enable
 * perception; the others call Scan by hand.
 */
#include "bots/BotBrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bots/BotDifficultyProfile.h"
#include "bots/testing/ModularBotFixtures.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "match/ParachuteController.h"
#include "player/StockWeaponConfigs.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Bots {
namespace {

using engine::GameObject;
using engine::Vector3;
using State = BotBrain::State;
using testing::MakeGround;
using testing::MakeMedkitPickup;
using testing::MakeModularBot;
using testing::MakeNetworkPlayer;
using testing::MakeWaitingZone;
using testing::ModularBot;

// The cover mask given to the brain is 1 << 10, so a box counts as cover only when it is put on
// this layer. The loot mask in the same call is everything.
constexpr int kCoverLayer = 10;

/// What one decision should leave behind.
struct Expected {
  // Compared in each row, whether or not the bot moves.
  State state;
  // When false, running and destination are not compared, so such rows leave them at their
  // defaults.
  bool moving;           ///< the motor has a destination
  bool running = false;  ///< ... and runs
  // World position, compared with the motor's destination to within 1 mm.
  Vector3 destination = Vector3::zero();
};

// One scenario of the table. The callbacks may capture the test's local helpers by reference
// because the rows live and run inside the same test body.
struct Row {
  const char* name;
  /// Puts the scene together round the bot (at the origin, facing +z) and returns the zone's radius (0: no zone).
  std::function<float(ModularBot&)> arrange;
  // Order matters: each value goes to whichever roll comes next, for instance cover before weapon
  // switch. A value left in the queue fails the row, which proves that the expected rolls were
  // made.
  std::vector<float> draws;  ///< the decision's random draws, after its interval jitter
  Expected expected;
  std::function<void(ModularBot&)> check = nullptr;
};

// Lays the ground for each test. RestartApplication needs the ground laid again, so the tests that
// call it do that themselves.
class BotBrainTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeGround();
  }
};

// Rows run from the highest precedence to the lowest, and several add something of lower
// precedence to show that it is passed over. Values sit on or just past a limit: a roll equal to
// its chance succeeds (0.7 takes cover, 0.71 does not), and 45 m still counts as fighting distance
// while 46 m does not.
TEST_F(BotBrainTest, OneDecisionFollowsTheOrderOfPrecedence) {
  // 17 m squared is 289, under the cover limit of 324; the 19 m row gives 361, over it.
  const Vector3 ahead17(0, 0, 17);
  // A cover box 6 m to the right of the bot: its closest point is (5.5, 0, 0), its centre (6, 1, 0).
  const Vector3 coverPoint = Vector3(5.5f, 0, 0) + (Vector3(0, 0, 0) - Vector3(6, 1, 0)).normalized() * 1.2f;
  // The box spans x from 5.5 to 6.5, well inside the 12 m cover search. Stepping 1.2 m from its
  // closest point, in the direction from its centre to the origin, gives a coverPoint of about
  // (4.32, -0.20, 0), on the bot's side of the box.
  auto cover = [] {
    auto* box = GameObject::Create("Crate");
    box->SetLayer(kCoverLayer);
    box->transform()->SetPosition({6, 1, 0});
    box->AddComponent<engine::BoxCollider>()->SetSize({1, 2, 1});
  };
  auto enemyAt = [](const Vector3& p) { return MakeNetworkPlayer(p, true); };
  // Seen once at 30 m ahead, then gone behind the bot: only the last known position remains.
  auto seenThenGone = [](ModularBot& bot) {
    // The first scan records the enemy at z = 30. The second looks along +z while the enemy stands
    // at z = -30, so the target is lost but the recorded place stays.
    GameObject* enemy = MakeNetworkPlayer({0, 0, 30}, true);
    bot.perception->Scan();
    enemy->transform()->SetPosition({0, 0, -30});
    bot.perception->Scan();
  };
  // insideUnitCircle of (0.5, 0.5): angle pi, radius sqrt(0.5).
  const Vector3 wanderUnit(-std::sqrt(0.5f), 0, 0);

  const std::vector<Row> rows = {
      {"heal first: hurt, with a kit, the roll within 0.8",
       [&](ModularBot& bot) {
         // Health falls from 100 to 40, under the healing limit of 48. The enemy in plain sight at
         // 10 m shows that healing wins over fighting.
         bot.vitals->ApplyDamage(60.0f);
         bot.inventory->SetMedkitCount(1);
         enemyAt({0, 0, 10});
         bot.perception->Scan();
         return 100.0f;
       },
       {0.8f},
       {State::Cover, false},
       [](ModularBot& bot) {
         // The kit must really be in use, and the target must still be empty: the decision ended
         // at healing, although the scan had already seen the enemy.
         EXPECT_TRUE(bot.inventory->IsHealing());
         EXPECT_EQ(bot.brain->Target(), nullptr);
       }},
      {"outside the zone before anything else: run to its centre",
       [&](ModularBot& bot) {
         // 150 m from the centre of a 100 m zone. No draw is listed, as this choice involves no
         // roll after the jitter.
         bot.object->transform()->SetPosition({150, 0, 0});
         return 100.0f;
       },
       {},
       {State::Rotate, true, true, Vector3(0, 0, 0)}},
      {"target under 18 m, cover roll within 0.7 and cover in range: run to cover",
       [&](ModularBot& bot) {
         // The crate and the enemy must both exist before the scan and the decision. The single
         // draw is the cover roll; the weapon roll is not reached once cover is found.
         cover();
         enemyAt(ahead17);
         bot.perception->Scan();
         return 100.0f;
       },
       {0.7f},
       {State::Cover, true, true, coverPoint}},
      {"target under 18 m, cover roll above 0.7: stand and fight",
       [&](ModularBot& bot) {
         // 0.71 turns cover down although the crate is there; 1.0 then fails the weapon roll, so
         // only the fight remains.
         cover();
         enemyAt(ahead17);
         bot.perception->Scan();
         return 100.0f;
       },
       {0.71f, 1.0f},
       {State::Fight, false}},
      {"target at 19 m: no cover roll, fight",
       [&](ModularBot& bot) {
         // The crate is present but the distance rules cover out, so the one draw goes to the
         // weapon switch.
         cover();
         enemyAt({0, 0, 19});
         bot.perception->Scan();
         return 100.0f;
       },
       {1.0f},
       {State::Fight, false}},
      {"target at 45 m: stand and fight",
       [&](ModularBot& bot) {
         // Exactly fightDistance: the limit itself still means standing still.
         enemyAt({0, 0, 45});
         bot.perception->Scan();
         return 100.0f;
       },
       {1.0f},
       {State::Fight, false}},
      {"target at 46 m: run at it",
       [&](ModularBot& bot) {
         // One metre beyond fightDistance, so the bot runs, and its destination is the enemy's own
         // position.
         enemyAt({0, 0, 46});
         bot.perception->Scan();
         return 100.0f;
       },
       {1.0f},
       {State::Fight, true, true, Vector3(0, 0, 46)}},
      {"target at 10 m, no cover, switch roll within 0.35: the secondary comes out",
       [&](ModularBot& bot) {
         // The 0.0 passes the cover roll, but no crate stands in this scene, so the bot falls
         // through to fighting. 0.35 then equals the switch chance and brings out the secondary,
         // which is wanted under 18 m.
         enemyAt({0, 0, 10});
         bot.perception->Scan();
         return 100.0f;
       },
       {0.0f, 0.35f},
       {State::Fight, false},
       [](ModularBot& bot) { EXPECT_EQ(bot.inventory->ActiveWeapon(), bot.inventory->SecondaryWeapon()); }},
      {"target at 10 m, switch roll above 0.35: the primary stays",
       [&](ModularBot& bot) {
         // Same scene as the row before; only the second draw differs, just above the 0.35 chance.
         enemyAt({0, 0, 10});
         bot.perception->Scan();
         return 100.0f;
       },
       {0.0f, 0.36f},
       {State::Fight, false},
       [](ModularBot& bot) { EXPECT_EQ(bot.inventory->ActiveWeapon(), bot.inventory->PrimaryWeapon()); }},
      {"no target, loot in range: walk to the nearest pickup",
       [&](ModularBot&) {
         // Both kits lie within the 28 m search, at 20 m and at 5 m (a 3-4-5 triangle). The
         // farther one is created first, so picking by creation order would fail the row.
         MakeMedkitPickup({0, 0, 20}, "far");
         MakeMedkitPickup({3, 0, 4}, "near");
         return 100.0f;
       },
       {},
       {State::Loot, true, false, Vector3(3, 0, 4)}},
      {"nothing seen now, last seen inside the zone: investigate",
       [&](ModularBot& bot) {
         // The last sighting, 30 m from the centre, is inside the 100 m zone, so the bot runs
         // there.
         seenThenGone(bot);
         return 100.0f;
       },
       {},
       {State::Investigate, true, true, Vector3(0, 0, 30)}},
      {"last seen outside the zone: not chased, rotate instead",
       [&](ModularBot& bot) {
         // With a radius of 20 the sighting at 30 m lies outside. The wander radius is max(12,
         // 0.35 x 20 = 7) = 12, which puts the point at about (-8.49, 0, 0). The next row's 100 m
         // zone gives 35 instead, about (-24.75, 0, 0).
         seenThenGone(bot);
         return 20.0f;
       },
       {0.5f, 0.5f},
       {State::Rotate, true, false, wanderUnit * 12.0f}},
      {"nothing at all: walk to a random point near the zone centre",
       [&](ModularBot&) { return 100.0f; },
       {0.5f, 0.5f},
       {State::Rotate, true, false, wanderUnit * 35.0f}},
      {"nothing at all and no zone: rotate where it stands",
       [&](ModularBot&) { return 0.0f; },
       {},
       {State::Rotate, false}},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh world for each row; otherwise enemies, crates and pickups of earlier rows would sway
    // this decision.
    RestartApplication();
    MakeGround();
    ModularBot bot = MakeModularBot(Vector3::zero());
    const float radius = row.arrange(bot);
    // A radius of 0 stands for no zone and hands the brain a null one.
    BattleRoyale::SafeZoneController* zone = radius > 0.0f ? MakeWaitingZone(Vector3::zero(), radius) : nullptr;
    bot.brain->Configure(zone, engine::LayerMask::Everything(), engine::LayerMask(1 << kCoverLayer));
    // The jitter is drawn before any roll of the decision, so its value has to be first in the
    // queue. Queuing after the scene is arranged keeps the set-up from using up the values.
    std::vector<float> draws{0.0f};  // the decision interval's jitter
    draws.insert(draws.end(), row.draws.begin(), row.draws.end());
    for (float v : draws) engine::Random::QueueValues({v});
    Step();  // the first frame decides at once
    EXPECT_EQ(engine::Random::QueuedValueCount(), 0u) << "a scripted draw was not taken";
    EXPECT_EQ(bot.brain->CurrentState(), row.expected.state);
    EXPECT_EQ(bot.motor->HasDestination(), row.expected.moving);
    if (row.expected.moving) {
      EXPECT_EQ(bot.motor->IsRunning(), row.expected.running);
      EXPECT_NEAR(Vector3::Distance(bot.motor->Destination(), row.expected.destination), 0.0f, 1e-3f)
          << bot.motor->Destination().x << ", " << bot.motor->Destination().z;
    }
    if (row.check) row.check(bot);
    // Gives the generator a fixed seed again, so the next row does not depend on what this one
    // drew.
    engine::Random::InitState(12345);
  }
}

// Healing must block both new decisions and firing, and the block must end with the kit.
TEST_F(BotBrainTest, WhileAKitIsInUseTheBrainHoldsItsDecisionsAndNeverFires) {
  ModularBot bot = MakeModularBot(Vector3::zero());
  GameObject* enemy = MakeNetworkPlayer({0, 0, 10}, true);
  bot.vitals->ApplyDamage(60.0f);
  bot.inventory->SetMedkitCount(1);
  bot.perception->Scan();
  engine::Random::QueueValues({0.0f, 0.0f});  // jitter, heal roll
  Step();
  ASSERT_TRUE(bot.inventory->IsHealing());
  ASSERT_EQ(bot.brain->CurrentState(), State::Cover);
  // Noted before time runs, so any hit by the bot in the next second would show as a difference.
  const float health = enemy->GetComponent<Player::PlayerVitals>()->Health();
  // A second of decisions would have turned to the enemy in plain sight: the brain waits for the kit instead.
  RunFor(1.0);
  // The longest gap between decisions is 0.45 + 0.12 = 0.57 s, so at least one would have fallen
  // due within this second.
  EXPECT_TRUE(bot.inventory->IsHealing());
  EXPECT_EQ(bot.brain->CurrentState(), State::Cover);
  EXPECT_EQ(bot.brain->Target(), nullptr);
  EXPECT_FALSE(bot.motor->HasDestination());
  EXPECT_EQ(enemy->GetComponent<Player::PlayerVitals>()->Health(), health);
  // Once healed it decides again and fights.
  EXPECT_TRUE(RunUntil([&] { return !bot.inventory->IsHealing(); }, 10.0));
  // One second again exceeds the longest gap of 0.57 s, so a new decision is certain to fall in
  // it.
  RunFor(1.0);
  EXPECT_EQ(bot.brain->CurrentState(), State::Fight);
}

// With no loot and no cover layers, wandering is the only thing left to do, which gives the motor
// a destination for death to clear.
TEST_F(BotBrainTest, DeathSwitchesTheBrainOffAndKeepsItOff) {
  ModularBot bot = MakeModularBot(Vector3::zero());
  MakeWaitingZone(Vector3::zero(), 100.0f);
  bot.brain->Configure(engine::FindObjectOfType<BattleRoyale::SafeZoneController>(), engine::LayerMask::Nothing(),
                       engine::LayerMask::Nothing());
  Step();
  ASSERT_TRUE(bot.motor->HasDestination());  // wandering
  bot.vitals->ForceKill();
  Step();
  // The frame after the kill both disables the brain and stops the motor; a bot that kept its
  // destination would walk on dead.
  EXPECT_FALSE(bot.brain->enabled());
  EXPECT_FALSE(bot.motor->HasDestination());
  // Whatever switches it on again (the level-of-detail switch does), its next frame switches it off.
  bot.brain->SetEnabled(true);
  Step();
  EXPECT_FALSE(bot.brain->enabled());
}

// Each half leaves out different companions. The brain must still reach a state, and where a
// companion is absent the action that needs it is skipped.
TEST_F(BotBrainTest, WithoutCompanionsItDecidesWithoutMovingFightingOrHealing) {
  testing::ModularParts parts;
  parts.motor = false;
  parts.combat = false;
  parts.inventory = false;
  ModularBot bot = MakeModularBot(Vector3::zero(), parts);
  MakeNetworkPlayer({0, 0, 10}, true);
  bot.perception->Scan();
  Step();
  // Perception alone is enough to choose Fight, even with nothing to move or shoot with.
  EXPECT_EQ(bot.brain->CurrentState(), State::Fight);

  // Resets the parts to their defaults first, so the second bot lacks only perception.
  parts = {};
  parts.perception = false;
  ModularBot blind = MakeModularBot({50, 0, 0}, parts, "Blind");
  RunFor(1.0);
  EXPECT_EQ(blind.brain->CurrentState(), State::Rotate);  // no zone, nothing seen
  EXPECT_FALSE(blind.motor->HasDestination());
}

// Covers both ways a chosen pickup can end: removed by something else on the way, or taken by the
// bot.
TEST_F(BotBrainTest, ReachedLootIsOfferedOnceAndForgottenWhenItIsAlreadyGone) {
  ModularBot bot = MakeModularBot(Vector3::zero());
  bot.brain->Configure(nullptr, engine::LayerMask::Everything(), engine::LayerMask::Nothing());
  Inventory::LootPickup* kit = MakeMedkitPickup({0, 0, 6});
  Step();
  ASSERT_EQ(bot.brain->LootTarget(), kit);
  // Gone before the bot gets there (another player took it).
  engine::Destroy(kit->gameObject());
  // Time enough to carry on after the loss; the brain must drop the target rather than keep one
  // that no longer exists.
  RunFor(3.0);
  EXPECT_EQ(bot.brain->LootTarget(), nullptr);

  // A pickup within reach is taken: the kit goes into the inventory and the pickup leaves the world.
  Inventory::LootPickup* near = MakeMedkitPickup({0, 0, 8}, "near");
  // Compared as a difference, so the test does not depend on how many kits the bot starts with.
  const int before = bot.inventory->Medkits();
  EXPECT_TRUE(RunUntil([&] { return bot.inventory->Medkits() == before + 1; }, 10.0));
  Step();
  EXPECT_FALSE(engine::Ref<Inventory::LootPickup>(near));
  EXPECT_EQ(bot.brain->LootTarget(), nullptr);
}

// Weapons are told apart by their config object, not by name: the same shared pointer is followed
// from the hand to the ground.
TEST_F(BotBrainTest, ABotTakesAWeaponOnceAndDoesNotGoBackForTheOneItPutDown) {
  Zor::Testing::RegisterWorldCrate();  // what a put-down weapon lies in
  ModularBot bot = MakeModularBot(Vector3::zero());
  bot.brain->Configure(nullptr, engine::LayerMask::Everything(), engine::LayerMask::Nothing());
  const auto rifle = bot.inventory->ActiveWeapon()->Config();
  std::vector<std::shared_ptr<const Combat::WeaponConfig>> taken;
  // Records each weapon taken, in order. Its size counts the swaps, so a bot that went back for a
  // weapon would make it grow.
  bot.inventory->ItemPickedUp.Add([&](const Inventory::PlayerInventory::Item& item) {
    if (item && item->type == Inventory::InventoryItemType::Weapon) taken.push_back(item->weaponConfig);
  });
  auto lay = [](const Vector3& at, std::shared_ptr<Combat::WeaponConfig> config, const char* id) {
    auto* go = GameObject::Create("Weapon");
    go->transform()->SetPosition(at);
    auto item = std::make_shared<Inventory::InventoryItem>();
    item->type = Inventory::InventoryItemType::Weapon;
    // The name has to be read before the next statement moves config away and leaves it null.
    item->displayName = config->displayName;
    item->weaponConfig = std::move(config);
    go->AddComponent<Inventory::LootPickup>()->Configure(item, id, false);
  };
  // Counts pickups that hold exactly this config; a pickup without an item is passed over.
  auto lyingAround = [](const Combat::WeaponConfig* config) {
    int n = 0;
    for (auto* pickup : engine::FindObjectsOfType<Inventory::LootPickup>()) {
      if (pickup->Item() && pickup->Item()->weaponConfig.get() == config) ++n;
    }
    return n;
  };

  // Taking the weapon ahead puts the rifle down at the bot's feet, the nearest loot from then on: it stays there.
  auto second = Combat::StockWeaponConfigs::BuildPrimary(1);
  lay({0, 0, 6}, second, "weapon-1");
  // Far longer than the 6 m walk needs, so a swap back to the rifle would have time to happen.
  RunFor(10.0);
  ASSERT_EQ(taken.size(), 1u) << "the bot swapped back and forth";
  EXPECT_EQ(taken[0], second);
  EXPECT_EQ(bot.inventory->ActiveWeapon()->Config(), second);
  EXPECT_EQ(lyingAround(rifle.get()), 1);

  // A weapon it has not held is still taken; neither one it put down is taken back.
  auto third = Combat::StockWeaponConfigs::BuildPrimary(2);
  // Placed 4 m from wherever the bot now stands, as its position after ten seconds is not fixed.
  lay(bot.object->transform()->position() + Vector3(4, 0, 0), third, "weapon-2");
  RunFor(10.0);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1], third);
  // One of each on the ground: neither was taken back and neither was duplicated.
  EXPECT_EQ(lyingAround(rifle.get()), 1);
  EXPECT_EQ(lyingAround(second.get()), 1);
}

// The first half proves that height does not count towards the 45 m, the second that firing waits
// until the bot has closed in.
TEST_F(BotBrainTest, TheFightingBrainFiresWithinFortyFiveMetresHorizontallyOnly) {
  ModularBot bot = MakeModularBot(Vector3::zero());
  bot.perception->SetEnabled(true);
  // 30 m up (on a ledge the test leaves out), 40 m away horizontally: 50 m in 3D, still within reach.
  GameObject* high = MakeNetworkPlayer({0, 30, 40}, true, "", "High");
  auto* vitals = high->GetComponent<Player::PlayerVitals>();
  EXPECT_TRUE(RunUntil([&] { return vitals->Health() < 100.0f; }, 5.0));
  EXPECT_EQ(bot.brain->CurrentState(), State::Fight);

  RestartApplication();
  MakeGround();
  ModularBot runner = MakeModularBot(Vector3::zero());
  runner.perception->SetEnabled(true);
  GameObject* far = MakeNetworkPlayer({0, 0, 80}, true, "", "Far");
  auto* farVitals = far->GetComponent<Player::PlayerVitals>();
  // Runs at a target 80 m away without firing, then fires once within 45 m.
  bool firedBeyond = false;
  // The condition also records evidence as it runs: damage seen while the horizontal distance is
  // above 45.5 m. The extra half metre allows for movement between the shot and the check.
  RunUntil(
      [&] {
        const Vector3 to = far->transform()->position() - runner.object->transform()->position();
        if (std::sqrt(to.x * to.x + to.z * to.z) > 45.5f && farVitals->Health() < 100.0f) firedBeyond = true;
        return farVitals->Health() < 100.0f;
      },
      20.0);
  EXPECT_FALSE(firedBeyond);
  EXPECT_LT(farVitals->Health(), 100.0f);
}

// The brain goes on fighting and keeps its target; it is BotCombat that refuses the shot, because
// IsProtectedTarget is true while the parachute is active.
TEST_F(BotBrainTest, AFightingBotHoldsFireAtAPlayerUnderHisParachuteUntilHeLands) {
  ModularBot bot = MakeModularBot(Vector3::zero());
  bot.perception->SetEnabled(true);
  bot.combat->aimErrorDegrees = 0.0f;  // every shot fired would hit
  GameObject* player = MakeNetworkPlayer({0, 20, 30}, true, "", "Player");
  // The descent switches the controller's capsule off: a body collider keeps him in sight and in the line of fire.
  auto* body = GameObject::Create("Body", player->transform());
  body->transform()->SetLocalPosition({0, 1, 0});
  body->AddComponent<engine::BoxCollider>()->SetSize({0.8f, 2, 0.8f});
  auto chute = player->AddComponent<BattleRoyale::ParachuteController>();
  // With both fall speeds at zero he hangs 20 m up, 30 m away horizontally and so within firing
  // reach, for as long as the test needs.
  chute->freeFallSpeed = 0.0f;
  chute->parachuteFallSpeed = 0.0f;
  chute->BeginDrop();
  auto* vitals = player->GetComponent<Player::PlayerVitals>();
  RunFor(2.0);
  ASSERT_TRUE(chute->IsActive());
  EXPECT_EQ(bot.brain->CurrentState(), State::Fight);
  EXPECT_EQ(bot.brain->Target(), player->transform());
  EXPECT_EQ(vitals->Health(), 100.0f);
  // Down on the ground he is fair game.
  chute->parachuteFallSpeed = 40.0f;
  // At 40 m/s the 20 m drop takes about half a second. Damage afterwards shows that the parachute
  // alone held the fire back.
  ASSERT_TRUE(RunUntil([&] { return !chute->IsActive(); }, 5.0));
  EXPECT_TRUE(RunUntil([&] { return vitals->Health() < 100.0f; }, 5.0));
}

TEST_F(BotBrainTest, ProfileSetsTheIntervalAndTheCombatPausesAndPresetsFillTheTable) {
  struct PresetRow {
    BotDifficulty value;
    float interval, aim, aggression, perception, cover, heal, weaponSwitch;
    BotDifficulty stored;
  };
  // The last row is a value outside the enum: it gets Normal's numbers, yet the value itself is
  // stored unchanged.
  const PresetRow presets[] = {
      {BotDifficulty::Easy, 0.75f, 4.4f, 0.75f, 0.8f, 0.35f, 0.55f, 0.15f, BotDifficulty::Easy},
      {BotDifficulty::Normal, 0.45f, 2.2f, 1.0f, 1.0f, 0.7f, 0.8f, 0.35f, BotDifficulty::Normal},
      {BotDifficulty::Hard, 0.28f, 1.15f, 1.2f, 1.15f, 0.9f, 0.95f, 0.55f, BotDifficulty::Hard},
      {static_cast<BotDifficulty>(7), 0.45f, 2.2f, 1.0f, 1.0f, 0.7f, 0.8f, 0.35f, static_cast<BotDifficulty>(7)},
  };
  for (const PresetRow& p : presets) {
    SCOPED_TRACE(static_cast<int>(p.value));
    BotDifficultyProfile profile;
    // Starting from Hard means a field that the preset failed to write would keep a Hard value and
    // show up.
    BotDifficultyProfile::ApplyPreset(&profile, BotDifficulty::Hard);  // something to overwrite
    BotDifficultyProfile::ApplyPreset(&profile, p.value);
    EXPECT_EQ(profile.difficulty, p.stored);
    EXPECT_FLOAT_EQ(profile.decisionInterval, p.interval);
    EXPECT_FLOAT_EQ(profile.aimErrorDegrees, p.aim);
    EXPECT_FLOAT_EQ(profile.aggression, p.aggression);
    EXPECT_FLOAT_EQ(profile.perceptionMultiplier, p.perception);
    EXPECT_FLOAT_EQ(profile.useCoverChance, p.cover);
    EXPECT_FLOAT_EQ(profile.healChance, p.heal);
    EXPECT_FLOAT_EQ(profile.weaponSwitchChance, p.weaponSwitch);
  }
  BotDifficultyProfile::ApplyPreset(nullptr, BotDifficulty::Easy);  // nothing to do

  // A new profile is the Normal preset.
  const BotDifficultyProfile fresh;
  EXPECT_EQ(fresh.name(), "BotDifficulty");
  EXPECT_EQ(fresh.difficulty, BotDifficulty::Normal);
  EXPECT_FLOAT_EQ(fresh.useCoverChance, 0.7f);

  // A brain created with a Hard profile takes its interval and tunes its combat (built with a weapon, so no fallback
  // replaces the profile's values).
  auto hard = std::make_shared<BotDifficultyProfile>();
  BotDifficultyProfile::ApplyPreset(hard.get(), BotDifficulty::Hard);
  testing::ModularParts parts;
  parts.brain = false;
  ModularBot bot = MakeModularBot(Vector3::zero(), parts);
  {
    // The profile is assigned while the scope is open, so that it is in place when the brain
    // wakes; the results are read after the scope has closed.
    engine::BuildScope build;
    auto brain = bot.object->AddComponent<BotBrain>();
    brain->difficulty = hard;
  }
  auto* brain = bot.object->GetComponent<BotBrain>();
  EXPECT_FLOAT_EQ(brain->decisionInterval, 0.28f);
  EXPECT_FLOAT_EQ(bot.combat->aimErrorDegrees, 1.15f);
  // Aggression divides the pauses: 0.2 / 1.2 is about 0.167 s and 0.75 / 1.2 is 0.625 s.
  EXPECT_FLOAT_EQ(bot.combat->burstPauseMin, 0.2f / 1.2f);
  EXPECT_FLOAT_EQ(bot.combat->burstPauseMax, 0.75f / 1.2f);
}

}  // namespace
}  // namespace Zor::Bots
