/*
 * Puts grenades into a live engine scene, either through ThrowableProjectile::Spawn and
 * SpawnReplica or by having a ThrowableController release them, then sets them off directly or
 * lets simulated time pass. Damage is read from DamageProbe targets, which list the hits they
 * received, and contacts from a ContactProbe added to the grenade. The bounce and replica tests
 * turn gravity off first, because free fall would mix into the speeds they compare. Probes and
 * event handlers are attached before the steps they observe, since they see nothing that happened
 * earlier.
 */
#include "player/ThrowableProjectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/TouchContent.h"
#include "engine/core/Resources.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "hud/KillFeedBus.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerVitals.h"
#include "player/ThrowableController.h"
#include "player/testing/TouchTestScene.h"

namespace Zor::Combat {
namespace {

using engine::Vector3;
using Testing::DamageProbe;

class ThrowableProjectileTest : public engine::testing::EngineTest {
 protected:
  /// A frag at `at` going off at once, thrown by `owner`.
  ThrowableProjectile* FragAt(const Vector3& at, engine::GameObject* owner = nullptr) {
    // The 4 s fuse does not run down in the tests that use this helper, as none of them advances
    // time. Those that want a blast call Detonate themselves, so the moment of the explosion stays
    // under their control.
    return ThrowableProjectile::Spawn(ThrowableKind::Frag, at, engine::Quaternion::identity(), Vector3::zero(), 4.0f,
                                      owner);
  }
};

/// Records the grenade's velocity as the contact callbacks leave it.
class ContactProbe : public engine::Behaviour {
  ZOR_COMPONENT(ContactProbe)
 public:
  // One entry per contact, in the order the contacts happen, and parallel to `others`. The bounce
  // test expects the speed after the bounce in the first entry, so the grenade's own contact
  // callback has to run before this one; the probe is therefore added to a grenade that already
  // has its projectile component.
  std::vector<Vector3> velocities;
  std::vector<std::string> others;
  void OnCollisionEnter(const engine::Collision& collision) override {
    velocities.push_back(GetComponent<engine::Rigidbody>()->velocity());
    // Names are stored as strings, so they stay readable even if the touched object is destroyed
    // later. A collision without a game object is recorded as an empty name, which keeps both
    // lists the same length.
    others.push_back(collision.gameObject ? collision.gameObject->name() : "");
  }
  ZOR_FIELDS()
};

TEST_F(ThrowableProjectileTest, FragDamageFallsOffWithDistanceAndEachTargetIsHitOnce) {
  struct Case {
    float distance;
    float expected;  // 0: untouched
  };
  // The expected values fit 105 * (0.15 + 0.85 * (1 - d / 7.5)^2). At 3.75 m that is 105 * (0.15 +
  // 0.85 * 0.25) = 38.0625, and at the edge 105 * 0.15 = 15.75. The edge itself still counts as
  // inside, while 7.6 m lies just past it and gets nothing, so damage stops abruptly instead of
  // fading to zero.
  const Case cases[] = {{0.0f, 105.0f}, {3.75f, 38.0625f}, {7.5f, 15.75f}, {7.6f, 0.0f}};
  std::vector<DamageProbe*> targets;
  for (int i = 0; i < 4; ++i) {
    // Each target in its own direction so that none hides another.
    const float angle = static_cast<float>(i) * 1.5707964f;
    const Vector3 dir(std::cos(angle), 0.0f, std::sin(angle));
    targets.push_back(Testing::MakeTarget("Target", Vector3(0.0f, 1.0f, 0.0f) + dir * cases[i].distance));
  }
  // A second collider of the first target: it is still one target.
  engine::GameObject* limb = engine::GameObject::Create("Limb", targets[0]->transform());
  // The box sits on a child of the first target, so the blast finds two colliders that lead to the
  // same damage receiver. Without merging them the target would list two hits and the size check
  // below would fail.
  limb->AddComponent<engine::BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});

  engine::GameObject* thrower = engine::GameObject::Create("Thrower");
  ThrowableProjectile* frag = FragAt({0.0f, 1.0f, 0.0f}, thrower);
  frag->Detonate();
  for (int i = 0; i < 4; ++i) {
    if (cases[i].expected == 0.0f) {
      EXPECT_TRUE(targets[i]->hits.empty()) << cases[i].distance;
      continue;
    }
    ASSERT_EQ(targets[i]->hits.size(), 1u) << cases[i].distance;
    EXPECT_NEAR(targets[i]->hits[0].amount, cases[i].expected, 0.01f) << cases[i].distance;
    EXPECT_EQ(targets[i]->hits[0].source, thrower) << "the thrower is the source";
  }
  // The same midpoint is asked of the formula directly, with distance, radius and maximum damage
  // as arguments. The tighter tolerance is possible because no scene query is involved.
  EXPECT_NEAR(ThrowableProjectile::FragDamageAt(3.75f, 7.5f, 105.0f), 38.0625f, 1e-4f);
}

// All three targets stand 2 m out in different directions, so neither distance nor cover can
// explain a difference between them. The flag given to Initialize marks the identity as local or
// not. The plain target has no identity at all and must still be hit, so a missing identity must
// not be read as a remote player.
TEST_F(ThrowableProjectileTest, RemotePlayersAreSkippedAndTheLocalPlayerIsNot) {
  DamageProbe* remote = Testing::MakeTarget("Remote", {2.0f, 1.0f, 0.0f});
  remote->gameObject()->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("user-9", false);
  DamageProbe* local = Testing::MakeTarget("Local", {-2.0f, 1.0f, 0.0f});
  local->gameObject()->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("me", true);
  DamageProbe* plain = Testing::MakeTarget("Plain", {0.0f, 1.0f, 2.0f});
  FragAt({0.0f, 1.0f, 0.0f})->Detonate();
  EXPECT_TRUE(remote->hits.empty());
  EXPECT_EQ(local->hits.size(), 1u);
  EXPECT_EQ(plain->hits.size(), 1u);
}

TEST_F(ThrowableProjectileTest, TheNearestThingOnTheWayDecidesOcclusion) {
  // Walls in front of one target and right behind another (each 4 m out).
  DamageProbe* shielded = Testing::MakeTarget("Shielded", {4.0f, 1.0f, 0.0f});
  Testing::MakeBox("WallInFront", {2.0f, 1.0f, 0.0f}, {0.2f, 3.0f, 3.0f});
  DamageProbe* exposed = Testing::MakeTarget("Exposed", {-4.0f, 1.0f, 0.0f});
  // Its near face is at x = -4.6, behind the target's centre at -4 but well inside the 7.5 m
  // radius. A check that merely asked whether a wall lies in that direction would wrongly spare
  // this target; what counts is which collider is met first.
  Testing::MakeBox("WallBehind", {-4.7f, 1.0f, 0.0f}, {0.2f, 3.0f, 3.0f});
  FragAt({0.0f, 1.0f, 0.0f})->Detonate();
  EXPECT_TRUE(shielded->hits.empty()) << "the wall is met before the target";
  ASSERT_EQ(exposed->hits.size(), 1u) << "the target is met before the wall";
  // The hit direction is a unit vector, so a target straight along -x gives an x close to -1. A
  // reversed direction would give +1 and fail.
  EXPECT_LT(exposed->hits[0].direction.x, -0.99f) << "the direction from the grenade to the target";
}

TEST_F(ThrowableProjectileTest, AFragKillIsCreditedToItsThrower) {
  Testing::MakeMainCamera();
  BattleRoyale::MatchParticipant* thrower = Testing::MakeLocalPlayer({0.0f, 0.0f, 0.0f});
  auto* victimObject = engine::GameObject::Create("Bot");
  victimObject->transform()->SetPosition({3.0f, 0.0f, 0.0f});
  victimObject->AddComponent<engine::CharacterController>()->SetCenter({0.0f, 1.0f, 0.0f});
  victimObject->AddComponent<Player::PlayerDamageable>();
  BattleRoyale::MatchParticipant* victim = victimObject->AddComponent<BattleRoyale::MatchParticipant>().get();
  victim->ConfigureAsBot("Bot");
  Step();
  // PlayerVitals is not added by this test, so it has to come along with one of the components
  // above.
  auto* vitals = victimObject->GetComponent<Player::PlayerVitals>();
  // Takes all but 20 points of health and armor together, so that a single frag is enough to kill.
  // The assertion after it makes sure the bot was still alive before the blast; otherwise the kill
  // could be credited to this damage.
  vitals->ApplyDamage(vitals->Health() + vitals->Armor() - 20.0f);
  ASSERT_TRUE(victim->IsAlive());
  std::vector<std::pair<BattleRoyale::MatchParticipant*, BattleRoyale::MatchParticipant*>> kills;
  Hud::KillFeedBus::KillReported().Add(
      [&](BattleRoyale::MatchParticipant* a, BattleRoyale::MatchParticipant* v) { kills.emplace_back(a, v); });
  // The grenade lies about 1.2 m from the middle of the bot's capsule, where the falloff still
  // gives roughly 78 damage, far above the 20 points left. The thrower stands about 3.2 m away,
  // also within the radius, yet exactly one kill may be reported.
  ThrowableProjectile::Spawn(ThrowableKind::Frag, {3.0f, 0.3f, 1.0f}, engine::Quaternion::identity(), Vector3::zero(),
                             0.05f, thrower->gameObject());
  // 0.2 s outlasts the 0.05 s fuse, so this blast comes from the fuse running out rather than from
  // a direct Detonate call.
  RunFor(0.2);
  EXPECT_FALSE(victim->IsAlive());
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].first, thrower);
  EXPECT_EQ(kills[0].second, victim);
  // The thrower was made as the local player, so the same kill must also show in the local
  // player's count.
  EXPECT_EQ(Hud::KillFeedBus::LocalPlayerKills(), 1);
}

TEST_F(ThrowableProjectileTest, ABounceReflectsTheArrivingVelocityAndKeepsHalfOfIt) {
  // Without gravity the arrival speed is the launch speed less damping, which makes the expected
  // rebound a fixed number.
  engine::Physics::SetGravity(Vector3::zero());
  Testing::MakeGround();
  ThrowableProjectile* grenade = ThrowableProjectile::Spawn(ThrowableKind::Smoke, {0.0f, 0.4f, 0.0f},
                                                            engine::Quaternion::identity(), {0.0f, -10.0f, 0.0f},
                                                            5.0f, nullptr);
  auto* probe = grenade->gameObject()->AddComponent<ContactProbe>().get();
  // Ten steps cover 0.2 s. At 10 m/s the grenade moves 0.2 m a step and starts 0.4 m up, so it
  // reaches the ground early in the loop and is far from its 5 s fuse when the loop ends.
  for (int i = 0; i < 10; ++i) Step(0.02f);
  ASSERT_FALSE(probe->velocities.empty());
  EXPECT_EQ(probe->others[0], "Ground");
  // Arriving at 10 m/s less the body's damping on the way (9.97 m/s), it leaves upward at 0.52 of that.
  EXPECT_NEAR(probe->velocities[0].y, 5.2f, 0.03f) << "dropped at 10 m/s, it leaves upward at 5.2 m/s";
  EXPECT_NEAR(probe->velocities[0].x, 0.0f, 1e-3f);

  // A contact without points leaves the velocity as it is.
  grenade->body->SetVelocity({1.0f, 2.0f, 3.0f});
  // The callback is called directly with a default collision, which has no contact points and so
  // no normal to reflect about. The velocity must then come back exactly unchanged, not merely
  // close.
  grenade->OnCollisionEnter(engine::Collision{});
  EXPECT_EQ(grenade->body->velocity(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(ThrowableProjectileTest, ReplicasNeverFuseOutAndGoOffOnceWithoutDamage) {
  DamageProbe* target = Testing::MakeTarget("Target", {1.0f, 1.0f, 0.0f});
  ThrowableProjectile* replica = ThrowableProjectile::SpawnReplica(ThrowableKind::Frag, {0.0f, 1.0f, 0.0f},
                                                                   engine::Quaternion::identity(),
                                                                   {0.0f, 0.0f, 4.0f}, 0.01f);
  EXPECT_EQ(replica->gameObject()->name(), "ThrowableReplica_Frag");
  EXPECT_FLOAT_EQ(replica->FuseRemaining(), 0.05f) << "a fuse is at least 0.05 s";
  EXPECT_EQ(replica->Owner(), nullptr);
  EXPECT_FALSE(replica->AppliesLocalDamage());
  std::vector<Vector3> detonations;
  replica->Detonated.Add([&](ThrowableProjectile*, Vector3 at) { detonations.push_back(at); });
  // Falling would add to the speed measured below, so gravity is off and the loss from 4 m/s to
  // under 2 m/s can be put down to damping alone.
  engine::Physics::SetGravity(Vector3::zero());
  // One second is twenty times the 0.05 s fuse. The fuse therefore stops at zero, and the replica
  // only reports that it is waiting.
  RunFor(1.0);
  EXPECT_FALSE(replica->IsDetonated()) << "a replica waits for the thrower's detonation";
  EXPECT_TRUE(replica->AwaitingAuthoritativeDetonation());
  EXPECT_FLOAT_EQ(replica->FuseRemaining(), 0.0f);
  EXPECT_LT(replica->body->velocity().magnitude(), 4.0f * 0.5f) << "damped while it waits";

  // The blast happens at the position passed in, not where the replica has drifted to. That point
  // is about 6.4 m from the target, inside the 7.5 m frag radius, so the missing hit shows that
  // replicas deal no damage and not that the target was out of reach. The second call must neither
  // raise the event again nor move the blast.
  replica->ForceAuthoritativeDetonation({5.0f, 1.0f, 5.0f});
  replica->ForceAuthoritativeDetonation({6.0f, 1.0f, 6.0f});
  ASSERT_EQ(detonations.size(), 1u);
  EXPECT_EQ(detonations[0], Vector3(5.0f, 1.0f, 5.0f));
  EXPECT_TRUE(target->hits.empty());
  // The replica's object is gone after this step, so `replica` must not be used from here on. The
  // burst is a separate object and outlives it.
  Step();
  EXPECT_EQ(engine::GameObject::Find("ThrowableReplica_Frag"), nullptr);
  engine::GameObject* burst = engine::GameObject::Find("FragBurst");
  ASSERT_NE(burst, nullptr) << "the burst still shows";
  auto* particles = burst->GetComponent<engine::ParticleSystem>();
  ASSERT_EQ(particles->emission().bursts.size(), 1u);
  EXPECT_FLOAT_EQ(particles->emission().bursts[0].count.constantMax, 34.0f);
}

TEST_F(ThrowableProjectileTest, ALocalGrenadeGoesOffAtItsFuseWithItsKindsEffect) {
  // The camera is 6 m from the flash, within its 12 m radius, and faces it. Both matter for the
  // local flash effect expected below.
  Testing::MakeMainCamera({0.0f, 1.0f, -6.0f});
  engine::Physics::SetGravity(Vector3::zero());
  auto* flash = ThrowableProjectile::Spawn(ThrowableKind::Flash, {0.0f, 1.0f, 0.0f}, engine::Quaternion::identity(),
                                           Vector3::zero(), 0.5f, nullptr);
  auto* smoke = ThrowableProjectile::Spawn(ThrowableKind::Smoke, {3.0f, 1.0f, 0.0f}, engine::Quaternion::identity(),
                                           Vector3::zero(), 0.7f, nullptr);
  int detonations = 0;
  flash->Detonated.Add([&](ThrowableProjectile*, Vector3) { ++detonations; });
  smoke->Detonated.Add([&](ThrowableProjectile*, Vector3) { ++detonations; });
  // The two runs straddle the fuses: 0.45 s is short of both, and the total of 0.8 s is past 0.5 s
  // and 0.7 s. Each grenade is counted once, so a second detonation of either would make the count
  // exceed 2.
  RunFor(0.45);
  EXPECT_EQ(detonations, 0);
  RunFor(0.35);
  EXPECT_EQ(detonations, 2);
  EXPECT_NE(engine::GameObject::Find("FlashBurst"), nullptr);
  EXPECT_NE(engine::GameObject::Find("LocalFlashEffect"), nullptr) << "the camera faces the flash";
  EXPECT_NE(engine::GameObject::Find("SmokeCloud"), nullptr);
  // Smoke gets a cloud in place of the burst that frag and flash leave behind.
  EXPECT_EQ(engine::GameObject::Find("SmokeBurst"), nullptr);
  EXPECT_FLOAT_EQ(ThrowableProjectile::BlastRadiusFor(ThrowableKind::Flash), 12.0f);
  EXPECT_FLOAT_EQ(ThrowableProjectile::MaxDamageFor(ThrowableKind::Flash), 0.0f);
}

TEST_F(ThrowableProjectileTest, TheModelIsFittedToTwentyEightCentimetresOrMissedWithAWarning) {
  // This grenade has to be spawned before the content is registered below, because the missing
  // model is the case under test. The grenade itself is still created, just without its visual
  // child.
  ThrowableProjectile* bare = FragAt({0.0f, 5.0f, 0.0f});
  EXPECT_TRUE(log().Contains("ZOR Throwable model missing: QAM/Throwables/Frag_West", engine::LogType::Warning));
  EXPECT_EQ(bare->transform()->Find("Authored_Frag"), nullptr);

  Content::RegisterTouchContent();
  for (ThrowableKind kind : {ThrowableKind::Frag, ThrowableKind::Smoke, ThrowableKind::Flash}) {
    ThrowableProjectile* grenade = ThrowableProjectile::Spawn(kind, {0.0f, 5.0f, 0.0f}, engine::Quaternion::identity(),
                                                              Vector3::zero(), 4.0f, nullptr);
    engine::Transform* visual = grenade->transform()->Find("Authored_" + std::string(ThrowableProjectile::KindName(kind)));
    ASSERT_NE(visual, nullptr);
    engine::Bounds total;
    bool first = true;
    for (engine::Renderer* r : visual->gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
      // Starts from the first renderer's bounds instead of growing a default Bounds, whose own
      // extent would be merged into the total and spoil the size.
      if (first) total = r->bounds(), first = false;
      else total.Encapsulate(r->bounds());
    }
    const Vector3 size = total.size();
    // The longest side decides the scale, so a model of any proportions ends up 0.28 m long at
    // most. The spawn rotation is identity, which keeps these world-aligned bounds from being
    // widened by a turn.
    EXPECT_NEAR(std::max({size.x, size.y, size.z}), 0.28f, 1e-3f);
    EXPECT_EQ(grenade->GetComponents<engine::Collider>().size(), 1u) << "the model brings no collider";
  }
}

TEST_F(ThrowableProjectileTest, AGrenadeNeverTouchesItsThrower) {
  Testing::MakeMainCamera({0.0f, 2.0f, -3.0f});
  Testing::MakeGround();
  BattleRoyale::MatchParticipant* player = Testing::MakeLocalPlayer();
  Step();
  auto* controller = player->GetComponent<ThrowableController>();
  // Two grenades, one for each release below.
  player->GetComponent<Inventory::PlayerInventory>()->AddThrowables(ThrowableKind::Smoke, 2);
  controller->selectedKind = ThrowableKind::Smoke;
  std::vector<ThrowableProjectile*> thrown;
  controller->ProjectileThrown.Add(
      [&](ThrowableProjectile* p, ThrowableKind, Vector3, Vector3, float) { thrown.push_back(p); });

  // Dropped in hand, 0.55 m ahead of the axis: inside the 0.45 m capsule, it falls straight to the ground.
  controller->ReleaseThrow(2.0f, true);
  ASSERT_EQ(thrown.size(), 1u);
  // Added before any step runs, so the first recorded contact is the grenade's first contact of
  // all. Had it touched the player on the way down, that name would come before "Ground".
  auto* probe = thrown[0]->gameObject()->AddComponent<ContactProbe>().get();
  const Vector3 spawn = thrown[0]->transform()->position();
  engine::Collider* own = thrown[0]->GetComponent<engine::Collider>();
  EXPECT_TRUE(engine::Physics::GetIgnoreCollision(own, player->GetComponent<engine::CharacterController>()));
  RunFor(1.0, 0.02f);
  const Vector3 rest = thrown[0]->transform()->position();
  // The centre rests at 0.12 m, so the grenade reaches back to about 0.55 - 0.12 = 0.43 m from the
  // player's axis, inside the 0.45 m capsule. If the pair were not ignored, the physics would push
  // the grenade sideways out of that overlap.
  EXPECT_LT(std::hypot(rest.x - spawn.x, rest.z - spawn.z), 0.05f) << "not pushed out of the thrower";
  EXPECT_NEAR(rest.y, 0.12f, 0.03f);
  ASSERT_FALSE(probe->others.empty());
  EXPECT_EQ(probe->others[0], "Ground");

  // Thrown: it leaves along the aim as launched.
  controller->ReleaseThrow(2.0f, false);
  ASSERT_EQ(thrown.size(), 2u);
  // Copied before the step, as the reference for the comparison. Only x and z are compared because
  // gravity is on here and changes y within a single step.
  const Vector3 launched = thrown[1]->body->velocity();
  Step(0.02f);
  const Vector3 flying = thrown[1]->body->velocity();
  EXPECT_NEAR(flying.x, launched.x, 0.05f);
  EXPECT_NEAR(flying.z, launched.z, 0.05f);
}

}  // namespace
}  // namespace Zor::Combat
