#include "bots/BotCombat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bots/BotDifficultyProfile.h"
#include "bots/testing/ModularBotFixtures.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::Bots {
namespace {

using engine::GameObject;
using engine::Vector3;
using testing::MakeGround;
using testing::MakeModularBot;
using testing::ModularBot;
using testing::ModularParts;

constexpr float kFrame = 1.0f / 60.0f;

/// A bot with only its combat component (the fallback rifle unless `withWeapon`).
ModularBot Shooter(bool withWeapon = false, const char* name = "Shooter") {
  ModularParts parts;
  parts.brain = false;
  parts.motor = false;
  parts.perception = false;
  parts.combatWeapon = withWeapon;
  return MakeModularBot(Vector3::zero(), parts, name);
}

/// Something to shoot at 10 m ahead: a 1 x 3 x 1 m hitbox child on a root with very deep vitals, a damage receiver
/// and, when asked, a networked identity.
struct Dummy {
  GameObject* root = nullptr;
  Player::PlayerVitals* vitals = nullptr;
  std::vector<float> hitTimes;
};

Dummy MakeDummy(const Vector3& position = {0, 0, 10}, const char* identity = nullptr, bool local = false) {
  Dummy d;
  {
    engine::BuildScope build;
    d.root = GameObject::Create("Dummy");
    d.root->transform()->SetPosition(position);
    d.vitals = d.root->AddComponent<Player::PlayerVitals>().get();
    d.vitals->maxHealth = 1.0e6f;
    d.root->AddComponent<Player::PlayerDamageable>();
    if (identity) d.root->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize(identity, local);
    auto* hitbox = GameObject::Create("Hitbox", d.root->transform());
    hitbox->transform()->SetLocalPosition({0, 1.5f, 0});
    hitbox->AddComponent<engine::BoxCollider>()->SetSize({1, 3, 1});
  }
  return d;
}

class BotCombatTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeGround();
  }
  /// Attempts every frame for `seconds`; the dummy's hits are recorded with their times.
  void AttackFor(BotCombat* combat, engine::Transform* target, Dummy& dummy, double seconds) {
    const int token = static_cast<int>(dummy.vitals->Damaged.Add([&dummy](float) {
      dummy.hitTimes.push_back(engine::Time::time());
    }));
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
      Step(kFrame);
      combat->TryAttack(target);
    }
    dummy.vitals->Damaged.Remove(static_cast<engine::EventToken>(token));
  }
};

TEST_F(BotCombatTest, BurstsAtTheWeaponRateSeparatedByPausesAndTheFirstAttemptPauses) {
  ModularBot bot = Shooter();
  Dummy dummy = MakeDummy();
  // pause 0.28 + 0.44 x 0.5 = 0.5 s, burst 0.58 s, five shots without aim error, pause 0.28 s, burst 0.24 s.
  engine::Random::QueueValues({0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f,
                               0.5f, 0.5f, 0.5f, 0.5f});
  Step(kFrame);
  const float firstAttempt = engine::Time::time();
  bot.combat->TryAttack(dummy.root->transform());
  AttackFor(bot.combat, dummy.root->transform(), dummy, 2.0);

  ASSERT_EQ(dummy.hitTimes.size(), 7u);
  const std::vector<float>& t = dummy.hitTimes;
  // Nothing before the first pause is over, then the burst opens on the first frame after it.
  EXPECT_GE(t[0], firstAttempt + 0.5f - 1e-4f);
  EXPECT_LT(t[0], firstAttempt + 0.5f + kFrame + 1e-4f);
  // Five shots no closer than the rate allows (8 frames at 60 fps), all within the 0.58 s burst.
  for (int i = 1; i < 5; ++i) EXPECT_NEAR(t[i] - t[i - 1], 8 * kFrame, 1e-3f) << i;
  EXPECT_LE(t[4] - t[0], 0.58f);
  // The pause of 0.28 s starts on the first frame after the burst, then a 0.24 s burst of two shots.
  EXPECT_GE(t[5] - t[0], 0.58f + 0.28f);
  EXPECT_LT(t[5] - t[0], 0.58f + 0.28f + 3 * kFrame);
  EXPECT_NEAR(t[6] - t[5], 8 * kFrame, 1e-3f);
  for (float hit : t) EXPECT_LT(hit, firstAttempt + 2.0f);
  EXPECT_EQ(dummy.vitals->MaxHealth() - dummy.vitals->Health(), 7 * 24.0f);
}

TEST_F(BotCombatTest, AggressionDividesThePausesAndCountsAsAtLeastOneHalf) {
  struct Case {
    float aggression, pauseMin, pauseMax;
  } cases[] = {{0.5f, 0.4f, 1.5f}, {1.5f, 0.2f / 1.5f, 0.5f}, {0.3f, 0.4f, 1.5f}, {1.0f, 0.2f, 0.75f}};
  ModularBot bot = Shooter(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aggression);
    BotDifficultyProfile profile;
    profile.aggression = c.aggression;
    profile.aimErrorDegrees = 3.0f;
    bot.combat->ConfigureDifficulty(&profile);
    EXPECT_FLOAT_EQ(bot.combat->burstPauseMin, c.pauseMin);
    EXPECT_FLOAT_EQ(bot.combat->burstPauseMax, c.pauseMax);
    EXPECT_FLOAT_EQ(bot.combat->aimErrorDegrees, 3.0f);
  }
  const float before = bot.combat->burstPauseMin;
  bot.combat->ConfigureDifficulty(nullptr);
  EXPECT_EQ(bot.combat->burstPauseMin, before);
}

TEST_F(BotCombatTest, WithoutAWeaponItInstallsTheFallbackRifleWhoseValuesWinOnlyWhenItWakesLast) {
  ModularBot bot = Shooter(false, "Bot 7");
  const auto& w = bot.combat->Weapon();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->weaponId, "bot_ak74_runtime");
  EXPECT_EQ(w->displayName, "AK-74");
  EXPECT_EQ(w->damage, 24.0f);
  EXPECT_EQ(w->range, 180.0f);
  EXPECT_EQ(w->weaponClass, Combat::WeaponClass::Assault);
  EXPECT_EQ(w->ammoClass, Combat::AmmoClass::Medium);
  EXPECT_EQ(w->roundsPerSecond, 8.5f);
  EXPECT_EQ(w->magazineSize, 40);
  EXPECT_EQ(w->reloadSeconds, 2.2f);
  EXPECT_EQ(w->verticalRecoil, 1.0f);
  EXPECT_EQ(w->horizontalRecoil, 0.4f);
  EXPECT_EQ(w->spreadDegrees, 1.25f);
  EXPECT_EQ(w->minimumDamage, Combat::WeaponConfig().minimumDamage);  // everything else at its default
  EXPECT_EQ(bot.combat->aimErrorDegrees, 0.9f);
  EXPECT_EQ(bot.combat->burstMin, 0.24f);
  EXPECT_EQ(bot.combat->burstMax, 0.58f);
  EXPECT_EQ(bot.combat->burstPauseMin, 0.28f);
  EXPECT_EQ(bot.combat->burstPauseMax, 0.72f);
  EXPECT_TRUE(log().Contains("QAM_BOT_WEAPON_FALLBACK bot=Bot 7"));

  // The brain tunes combat as it wakes; whichever of the two wakes last decides.
  auto hard = std::make_shared<BotDifficultyProfile>();
  BotDifficultyProfile::ApplyPreset(hard.get(), BotDifficulty::Hard);
  struct Order {
    const char* name;
    bool combatFirst, weapon;
    float aim;
  } orders[] = {{"combat, then brain, no weapon", true, false, 1.15f},
                {"brain, then combat, no weapon: the fallback wins", false, false, 0.9f},
                {"brain, then combat with a weapon", false, true, 1.15f}};
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    BotCombat* combat = nullptr;
    {
      // Built as one authored object: both wake, in component order, when the build ends.
      engine::BuildScope build;
      auto* go = GameObject::Create(o.name);
      auto addCombat = [&] {
        combat = go->AddComponent<BotCombat>().get();
        if (o.weapon) combat->weapon = Combat::StockWeaponConfigs::BuildPrimary(0);
      };
      if (o.combatFirst) addCombat();
      go->AddComponent<BotBrain>()->difficulty = hard;
      if (!o.combatFirst) addCombat();
    }
    EXPECT_FLOAT_EQ(combat->aimErrorDegrees, o.aim);
  }
}

TEST_F(BotCombatTest, ShotsSkipTheBotsOwnCollidersButNotAWallAndLogAtMostOnceASecond) {
  ModularBot bot = Shooter();
  // A shield on the bot itself, right in the line of fire.
  auto* shield = GameObject::Create("Shield", bot.object->transform());
  shield->transform()->SetLocalPosition({0, 1.4f, 1.0f});
  shield->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 0.2f});
  Dummy dummy = MakeDummy();
  bot.combat->aimErrorDegrees = 0.0f;
  AttackFor(bot.combat, dummy.root->transform(), dummy, 2.0);
  EXPECT_GT(dummy.hitTimes.size(), 3u);
  EXPECT_TRUE(log().Contains("QAM_BOT_FIRE bot=Shooter hit=Hitbox distance=9.5"));
  EXPECT_TRUE(log().Contains("QAM_BOT_DAMAGE bot=Shooter amount=24 victim=Dummy"));
  EXPECT_LE(log().CountContaining("QAM_BOT_FIRE"), 2);  // two seconds of fire
  EXPECT_EQ(log().CountContaining("QAM_BOT_DAMAGE"), static_cast<int>(dummy.hitTimes.size()));

  // Anyone else's collider stops the shot.
  auto* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 1, 5});
  wall->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.3f});
  dummy.hitTimes.clear();
  AttackFor(bot.combat, dummy.root->transform(), dummy, 2.0);
  EXPECT_TRUE(dummy.hitTimes.empty());
  EXPECT_TRUE(log().Contains("QAM_BOT_FIRE bot=Shooter hit=Wall distance=4.9"));
}

TEST_F(BotCombatTest, ARemotePlayerGetsNetworkPlayerHitInsteadOfDamageWhenSomebodyListens) {
  struct Case {
    const char* name;
    const char* identity;
    bool local, listen, damaged, raised;
  } cases[] = {
      {"remote player, listened to", "u-7", false, true, false, true},
      {"remote player, nobody listens", "u-7", false, false, false, false},
      {"remote identity with a blank id counts as nobody networked", "  ", false, true, true, false},
      {"the local player is damaged here", "", true, true, true, false},
      {"no identity", nullptr, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartApplication();
    MakeGround();
    ModularBot bot = Shooter();
    bot.combat->aimErrorDegrees = 0.0f;
    Dummy dummy = MakeDummy({0, 0, 10}, c.identity, c.local);
    struct Hit {
      BotCombat* combat;
      std::string id;
      float damage;
      Vector3 point;
    };
    std::vector<Hit> hits;
    if (c.listen) {
      bot.combat->NetworkPlayerHit.Add([&hits](BotCombat* combat, std::string id, float damage, Vector3 point) {
        hits.push_back({combat, std::move(id), damage, point});
      });
    }
    AttackFor(bot.combat, dummy.root->transform(), dummy, 1.5);
    EXPECT_EQ(!dummy.hitTimes.empty(), c.damaged);
    EXPECT_EQ(!hits.empty(), c.raised);
    for (const Hit& h : hits) {
      EXPECT_EQ(h.combat, bot.combat);
      EXPECT_EQ(h.id, "u-7");
      EXPECT_EQ(h.damage, 24.0f);
      EXPECT_NEAR(h.point.z, 9.5f, 1e-3f);  // the hitbox's near face
    }
  }
  // Something neither networked nor damageable: only the fire line.
  const int damageLines = log().CountContaining("QAM_BOT_DAMAGE");
  RestartApplication();
  MakeGround();
  ModularBot bot = Shooter();
  bot.combat->aimErrorDegrees = 0.0f;
  auto* post = GameObject::Create("Post");
  post->transform()->SetPosition({0, 1, 10});
  post->AddComponent<engine::BoxCollider>()->SetSize({1, 3, 1});
  Dummy dummy;
  dummy.root = post;
  for (int i = 0; i < 90; ++i) {
    Step(kFrame);
    bot.combat->TryAttack(post->transform());
  }
  EXPECT_TRUE(log().Contains("QAM_BOT_FIRE bot=Shooter hit=Post"));
  EXPECT_EQ(log().CountContaining("QAM_BOT_DAMAGE"), damageLines);
}

TEST_F(BotCombatTest, ATargetAboardParachutingOrProtectedIsNeverFiredAtAndTheTimersWait) {
  struct Case {
    const char* name;
    float height;  ///< where the dummy stands (a parachute lands at once on the ground)
    std::function<void(Dummy&)> protect;
    std::function<void(Dummy&)> release;
  };
  auto openChute = [](Dummy& d) {
    auto chute = d.root->AddComponent<BattleRoyale::ParachuteController>();
    chute->freeFallSpeed = 0.0f;
    chute->parachuteFallSpeed = 0.0f;
    chute->BeginDrop();
    return chute.get();
  };
  auto runtimeOf = [](Dummy& d) {
    auto* r = d.root->GetComponent<BattleRoyale::QamVorudodoGameplayRuntime>();
    return r ? r : d.root->AddComponent<BattleRoyale::QamVorudodoGameplayRuntime>().get();
  };
  const Case cases[] = {
      {"aboard the drop plane", 0.0f,
       [](Dummy& d) {
         auto* cabin = GameObject::Create("Cabin");
         cabin->transform()->SetPosition({0, 0, 10});
         auto seat = d.root->AddComponent<BattleRoyale::DropPlanePassenger>();
         seat->cabinAnchor = cabin->transform();
         seat->Board();
       },
       [](Dummy& d) { d.root->GetComponent<BattleRoyale::DropPlanePassenger>()->Jump(); }},
      {"under an active parachute", 30.0f, [&](Dummy& d) { openChute(d); },
       [](Dummy& d) { d.root->GetComponent<BattleRoyale::ParachuteController>()->ResetToGrounded(); }},
      {"the authored player aboard", 0.0f, [&](Dummy& d) { runtimeOf(d)->aboardDropPlane = true; },
       [&](Dummy& d) { runtimeOf(d)->aboardDropPlane = false; }},
      {"the authored player parachuting", 30.0f,
       [&](Dummy& d) {
         runtimeOf(d)->parachute = openChute(d);
       },
       [&](Dummy& d) { d.root->GetComponent<BattleRoyale::ParachuteController>()->ResetToGrounded(); }},
      {"the authored player under landing protection", 0.0f,
       [&](Dummy& d) { runtimeOf(d)->spawnProtectedUntil = engine::Time::time() + 100.0f; },
       [&](Dummy& d) { runtimeOf(d)->spawnProtectedUntil = 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartApplication();
    MakeGround();
    ModularBot bot = Shooter();
    Dummy dummy = MakeDummy({0, c.height, 10});
    c.protect(dummy);
    // Aimed at a child of the protected player: the protection is found on its parents.
    engine::Transform* aim = dummy.root->transform()->Find("Hitbox");
    ASSERT_NE(aim, nullptr);
    ASSERT_TRUE(BotCombat::IsProtectedTarget(*aim));
    engine::Random::QueueValues({0.0f});
    AttackFor(bot.combat, aim, dummy, 2.0);
    EXPECT_TRUE(dummy.hitTimes.empty());
    EXPECT_EQ(engine::Random::QueuedValueCount(), 1u) << "a protected attempt moved the burst timers";
    // Released: the attempts start afresh, with the first pause (0.28 s here) before any shot.
    c.release(dummy);
    ASSERT_FALSE(BotCombat::IsProtectedTarget(*aim));
    const float released = engine::Time::time();
    AttackFor(bot.combat, aim, dummy, 1.0);
    ASSERT_FALSE(dummy.hitTimes.empty());
    EXPECT_GE(dummy.hitTimes.front(), released + 0.28f);
    engine::Random::InitState(12345);
  }
}

TEST_F(BotCombatTest, BadAuthoredValuesAreUsedInTheirRange) {
  ModularBot bot = Shooter(true);
  bot.combat->aimErrorDegrees = -30.0f;  // counts as no error
  bot.combat->burstMin = 0.5f;           // both pairs reversed
  bot.combat->burstMax = 0.3f;
  bot.combat->burstPauseMin = 0.4f;
  bot.combat->burstPauseMax = 0.2f;
  Dummy dummy = MakeDummy({0, 0, 60});
  // pause (0 -> 0.2 s), burst (1 -> 0.5 s), then 0 for both aim draws of every shot: with the error taken as given
  // they would throw the shot 30 degrees off.
  engine::Random::QueueValues({0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  Step(kFrame);
  const float first = engine::Time::time();
  bot.combat->TryAttack(dummy.root->transform());
  AttackFor(bot.combat, dummy.root->transform(), dummy, 1.0);
  ASSERT_FALSE(dummy.hitTimes.empty());
  EXPECT_GE(dummy.hitTimes.front(), first + 0.2f - 1e-4f);
  EXPECT_LT(dummy.hitTimes.front(), first + 0.2f + kFrame + 1e-4f);
  EXPECT_LE(dummy.hitTimes.back() - dummy.hitTimes.front(), 0.5f);

  // A weapon removed later: attempts do nothing.
  bot.combat->weapon = nullptr;
  dummy.hitTimes.clear();
  AttackFor(bot.combat, dummy.root->transform(), dummy, 2.0);
  EXPECT_TRUE(dummy.hitTimes.empty());
}

}  // namespace
}  // namespace Zor::Bots
