/*
 * Drives one weapon in a small scene under a clock advanced by hand, and checks its state and the
 * order of its events. MakeShooter builds and configures the weapon; RecordEvents then writes
 * later events as text lines, so a test compares an exact sequence or counts lines by prefix.
 * MakeTarget puts a box straight ahead, where a shot without spread lands at a known point. Many
 * expected numbers come from the default configuration and the stock attachments, such as 30
 * rounds and 28 damage, so changing those defaults changes the results here. Table tests rebuild
 * the shooter for each case and destroy it at the end.
 */
#include "player/HitscanWeapon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "hud/KillFeedBus.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Combat {
namespace {

using engine::GameObject;
using engine::Vector3;
using ::testing::ElementsAre;

/// Records what an IDamageable receives.
class DamageProbe : public engine::Behaviour, public IDamageable {
  ZOR_COMPONENT(DamageProbe)
 public:
  void ApplyDamage(float amount, const Vector3& point, const Vector3&, GameObject* source) override {
    // One entry per call, so the size of the list tells how often damage arrived.
    amounts.push_back(amount);
    lastPoint = point;
    // Kept to check that the weapon's own object, not the shooter's root, is named as the source.
    lastSource = source;
  }
  std::vector<float> amounts;
  Vector3 lastPoint;
  GameObject* lastSource = nullptr;
};

/// A ray-shot configuration (the stock weapons all fire bullets); no spread unless a test asks for it.
std::shared_ptr<WeaponConfig> RayConfig() {
  auto config = std::make_shared<WeaponConfig>();
  config->forceProjectileBallistics = false;
  // Without spread the ray runs exactly along the camera's forward direction, which lets tests
  // predict the impact point.
  config->spreadDegrees = 0.0f;
  return config;
}

class HitscanWeaponTest : public engine::testing::EngineTest {
 protected:
  /// A shooter root at the origin facing +z: inventory, aim camera at 1.5 m and a weapon with a muzzle 0.5 m ahead.
  void MakeShooter(std::shared_ptr<WeaponConfig> config) {
    shooter = GameObject::Create("Shooter");
    inventory = shooter->AddComponent<Inventory::PlayerInventory>();
    GameObject* cameraObject = GameObject::Create("AimCamera", shooter->transform());
    cameraObject->transform()->SetLocalPosition(Vector3(0, 1.5f, 0));
    camera = cameraObject->AddComponent<engine::Camera>();
    GameObject* weaponObject = GameObject::Create("Weapon", shooter->transform());
    // Camera and muzzle share the height of 1.5, so a shot along +z stays at y 1.5 and starts at z
    // 0.5.
    weaponObject->transform()->SetLocalPosition(Vector3(0, 1.5f, 0));
    GameObject* muzzle = GameObject::Create("Muzzle", weaponObject->transform());
    muzzle->transform()->SetLocalPosition(Vector3(0, 0, 0.5f));
    weapon = weaponObject->AddComponent<HitscanWeapon>();
    // Configure raises AmmoChanged already here, before a test can subscribe, so recorded
    // sequences begin with the test's own actions.
    weapon->Configure(std::move(config), camera, muzzle->transform(), inventory);
  }

  /// Subscribes to every event of the weapon, writing one line per event into `events`.
  void RecordEvents() {
    // The count is part of the line, so a comparison checks both that the event came and the
    // rounds it announced.
    weapon->AmmoChanged.Add([this](int n) { events.push_back("AmmoChanged " + std::to_string(n)); });
    weapon->ShotFired.Add([this](Vector3, Vector3) { events.push_back("ShotFired"); });
    weapon->NetworkPlayerHit.Add([this](std::string id, float damage, Vector3 point) {
      events.push_back("NetworkPlayerHit " + id);
      // Shared with HitConfirmed below: a hit takes either the network or the local path, so the
      // value belongs to whichever was raised.
      lastDamage = damage;
      lastPoint = point;
    });
    weapon->HitConfirmed.Add([this](float damage, Vector3 point, bool killed) {
      // The suffix comes after the name, so counting "HitConfirmed" includes kills while
      // "HitConfirmed killed" counts kills alone.
      events.push_back(std::string("HitConfirmed") + (killed ? " killed" : ""));
      lastDamage = damage;
      lastPoint = point;
    });
    weapon->ImpactOccurred.Add([this](Vector3 point, Vector3) {
      events.push_back("ImpactOccurred");
      impactPoint = point;
    });
    weapon->DetailedHitConfirmed.Add([this](HitRegion region, float damage, Vector3, bool killed) {
      // Regions and fire modes are written as their enum numbers; semi, for example, appears as
      // "FireModeChanged 0".
      events.push_back("DetailedHitConfirmed " + std::to_string(static_cast<int>(region)) + (killed ? " killed" : ""));
      detailedDamage = damage;
    });
    weapon->ReloadStarted.Add([this] { events.push_back("ReloadStarted"); });
    weapon->ReloadFinished.Add([this] { events.push_back("ReloadFinished"); });
    weapon->DryFired.Add([this] { events.push_back("DryFired"); });
    weapon->FireModeChanged.Add(
        [this](WeaponFireMode m) { events.push_back("FireModeChanged " + std::to_string(static_cast<int>(m))); });
  }

  /// A target root at (0, 0, 10) with a 1 x 2 x 1 box collider standing on its origin.
  GameObject* MakeTarget(const char* name = "Target") {
    GameObject* target = GameObject::Create(name);
    target->transform()->SetPosition(Vector3(0, 0, 10));
    auto box = target->AddComponent<engine::BoxCollider>();
    // The box spans y 0 to 2 and z 9.5 to 10.5, so a level shot at y 1.5 meets its front face at z
    // 9.5, in the upper part of the body.
    box->SetCenter(Vector3(0, 1, 0));
    box->SetSize(Vector3(1, 2, 1));
    return target;
  }

  int Count(const std::string& name) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "HitConfirmed" does not count "DetailedHitConfirmed" lines. The bool adds 1 or 0.
    for (const auto& e : events) n += e.rfind(name, 0) == 0;
    return n;
  }

  // Plain pointers into the scene, replaced by each MakeShooter call; they must not be used after
  // the shooter is destroyed.
  GameObject* shooter = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  engine::Camera* camera = nullptr;
  HitscanWeapon* weapon = nullptr;
  std::vector<std::string> events;
  // Starts at -1, a value no damage event can carry, since damage is clamped to at least 0.
  float lastDamage = -1.0f;
  float detailedDamage = -1.0f;
  Vector3 lastPoint;
  Vector3 impactPoint;
};

// ---- Fire modes, rate and dry fire ----

struct FireModeCase {
  const char* name;
  WeaponFireMode mode;
  int magazine;
  std::vector<int> trigger;  // per frame of 1/16 s: 1 held, 0 released
  // Expected counts over the whole case, including the second of running on after the last trigger
  // entry.
  int shots;
  int dryFires;
};

// Times are fractions of a power of two, so clock sums are exact and a shot due on a frame is not
// missed by rounding. Automatic fire over 16 frames shoots on every second one, giving 8. With
// three rounds it shoots on frames 0, 2 and 4, then clicks on 6, 10 and 14, because 0.22 s rounds
// up to four frames.
TEST_F(HitscanWeaponTest, FireModeTableGatesShotsByModeRateAndMagazine) {
  const std::vector<int> held16(16, 1);
  const std::vector<FireModeCase> cases = {
      {"semi held fires once", WeaponFireMode::Semi, 30, held16, 1, 0},
      {"semi fires once per press", WeaponFireMode::Semi, 30, {1, 0, 1, 0, 1, 1, 1, 0}, 3, 0},
      {"auto fires at the rate", WeaponFireMode::Auto, 30, held16, 8, 0},
      {"auto empties the magazine", WeaponFireMode::Auto, 3, held16, 3, 3},
      {"auto empty dry-fires every 0.22 s", WeaponFireMode::Auto, 0, held16, 0, 4},
      {"burst of three per press", WeaponFireMode::Burst, 30, held16, 3, 0},
      {"burst restarts on a new press", WeaponFireMode::Burst, 30, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, 6, 0},
      {"burst with two rounds stops empty", WeaponFireMode::Burst, 2, held16, 2, 1},
  };
  for (const FireModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = RayConfig();
    config->roundsPerSecond = 8.0f;  // 0.125 s: two frames of 1/16 s
    config->supportsBurst = true;
    config->defaultFireMode = c.mode;
    config->burstCount = 3;
    MakeShooter(config);
    // Sets the starting count, including 0 for the empty case, without needing to fire rounds off.
    weapon->RestorePickupState(c.magazine, nullptr, nullptr, nullptr, nullptr);
    // Cases share the fixture, so lines from the previous case must go.
    events.clear();
    RecordEvents();
    ASSERT_EQ(weapon->FireMode(), c.mode);
    for (int held : c.trigger) {
      // Time moves before the trigger is set, so each entry acts on a frame of its own.
      Step(1.0f / 16.0f);
      weapon->SetTriggerState(held != 0);
    }
    RunFor(1.0, 1.0f / 16.0f);  // a running burst finishes; the trigger is no longer pressed
    EXPECT_EQ(Count("ShotFired"), c.shots);
    EXPECT_EQ(Count("DryFired"), c.dryFires);
    engine::Destroy(shooter);
    // Steps one frame past the destruction before the next case builds its shooter.
    Step(1.0f / 16.0f);
  }
}

// The rate of 0 is raised to 0.01 per second, an interval of 100 s: refused at 99.5 s, allowed at
// 100.5 s. The refused attempts cost no rounds, so two shots leave 28 of 30.
TEST_F(HitscanWeaponTest, TryFireIsGatedByTheRateAndAZeroRateFloorsAtOneShotPer100Seconds) {
  auto config = RayConfig();
  config->roundsPerSecond = 0.0f;
  MakeShooter(config);
  EXPECT_TRUE(weapon->TryFire());
  EXPECT_FALSE(weapon->TryFire());
  RunFor(99.5, 0.25f);
  EXPECT_FALSE(weapon->TryFire());
  RunFor(1.0, 0.25f);
  EXPECT_TRUE(weapon->TryFire());
  EXPECT_EQ(weapon->AmmoInMagazine(), 28);
}

TEST_F(HitscanWeaponTest, RefusesWithoutConfigurationOrCamera) {
  MakeShooter(nullptr);
  EXPECT_FALSE(weapon->TryFire());
  EXPECT_EQ(weapon->MagazineCapacity(), 0);
  EXPECT_EQ(weapon->CurrentVerticalRecoil(), 0.0f);
  // A configuration alone is not enough: without a camera there is no direction to shoot in. The
  // magazine still at 30 shows that the refusal comes before a round is spent.
  weapon->Configure(RayConfig(), nullptr, nullptr, inventory);
  EXPECT_FALSE(weapon->TryFire());
  EXPECT_EQ(weapon->AmmoInMagazine(), 30);
}

TEST_F(HitscanWeaponTest, CycleWalksAutoBurstSemiOverTheSupportedModes) {
  auto all = RayConfig();
  all->supportsBurst = true;
  MakeShooter(all);
  RecordEvents();
  EXPECT_EQ(weapon->FireMode(), WeaponFireMode::Auto);
  EXPECT_EQ(weapon->CycleFireMode(), WeaponFireMode::Burst);
  EXPECT_EQ(weapon->CycleFireMode(), WeaponFireMode::Semi);
  EXPECT_EQ(weapon->CycleFireMode(), WeaponFireMode::Auto);

  auto semiOnly = RayConfig();
  // The default names a mode that is not supported, which forces the fallback chain down to semi.
  semiOnly->supportsAuto = false;
  semiOnly->defaultFireMode = WeaponFireMode::Auto;
  ASSERT_TRUE(weapon->ReplaceConfig(semiOnly, false));
  EXPECT_EQ(weapon->FireMode(), WeaponFireMode::Semi);  // default unsupported, no auto, no burst
  // ReplaceConfig has raised events of its own; clearing them leaves only the two from cycling.
  events.clear();
  EXPECT_EQ(weapon->CycleFireMode(), WeaponFireMode::Semi);
  EXPECT_EQ(weapon->CycleFireMode(), WeaponFireMode::Semi);
  // Cycling with one supported mode comes back to it and still announces it each time.
  EXPECT_THAT(events, ElementsAre("FireModeChanged 0", "FireModeChanged 0"));
}

// ---- Reload ----

TEST_F(HitscanWeaponTest, ReloadTakesReserveRoundsAfterTheReloadTime) {
  auto config = RayConfig();
  config->reloadSeconds = 2.0f;
  MakeShooter(config);
  EXPECT_FALSE(weapon->BeginReload()) << "full magazine";
  // Five shots, spaced far enough apart for the default rate, make room for a reload.
  for (int i = 0; i < 5; ++i) {
    weapon->TryFire();
    Step(0.125f);
  }
  ASSERT_EQ(weapon->AmmoInMagazine(), 25);
  EXPECT_FALSE(weapon->BeginReload()) << "no reserve";

  // Fewer rounds than the five missing, so the reload can only be partial.
  inventory->AddAmmo(AmmoClass::Medium, 3);
  RecordEvents();
  ASSERT_TRUE(weapon->BeginReload());
  EXPECT_TRUE(weapon->IsReloading());
  EXPECT_FALSE(weapon->BeginReload()) << "already reloading";
  EXPECT_FALSE(weapon->TryFire());
  // The press is remembered but must not fire; the event list at the end would show a shot or a
  // dry click.
  weapon->SetTriggerState(true);
  EXPECT_TRUE(weapon->IsTriggerHeld());
  // Stops one step short of 2 s, so the next step falls exactly on the end of the reload.
  RunFor(1.875, 0.125f);
  EXPECT_TRUE(weapon->IsReloading());
  Step(0.125f);
  EXPECT_FALSE(weapon->IsReloading());
  EXPECT_EQ(weapon->AmmoInMagazine(), 28) << "a short reserve gives a partial reload";
  EXPECT_EQ(inventory->MediumAmmo(), 0);
  // The rounds arrive before ReloadFinished, so a listener to that event already sees the new
  // count.
  EXPECT_THAT(events, ElementsAre("ReloadStarted", "AmmoChanged 28", "ReloadFinished"));
}

TEST_F(HitscanWeaponTest, ASemiPressDuringAReloadNeedsANewPressAfterIt) {
  auto config = RayConfig();
  config->defaultFireMode = WeaponFireMode::Semi;
  MakeShooter(config);
  weapon->TryFire();
  inventory->AddAmmo(AmmoClass::Medium, 30);
  ASSERT_TRUE(weapon->BeginReload());
  RecordEvents();
  // This press is spent while reloading. RunFor does not touch the trigger, so the weapon still
  // counts it as held afterwards.
  weapon->SetTriggerState(true);
  RunFor(2.5, 0.125f);
  ASSERT_FALSE(weapon->IsReloading());
  // Held before and held now is no new press, so semi stays silent.
  weapon->SetTriggerState(true);
  EXPECT_EQ(Count("ShotFired"), 0);
  weapon->SetTriggerState(false);
  weapon->SetTriggerState(true);
  EXPECT_EQ(Count("ShotFired"), 1);
}

TEST_F(HitscanWeaponTest, ReloadTimeFollowsTheAttachmentsReloadMultiplier) {
  auto config = RayConfig();
  config->reloadSeconds = 2.0f;
  MakeShooter(config);
  // Raises the capacity to 40 while 30 rounds are loaded, so a reload can start without firing
  // first.
  ASSERT_TRUE(weapon->TryEquipAttachment(Inventory::WeaponLootCodec::BuildAttachment("mag_extended")));
  inventory->AddAmmo(AmmoClass::Medium, 100);
  ASSERT_EQ(weapon->MagazineCapacity(), 40);
  ASSERT_TRUE(weapon->BeginReload());
  // The wait is 2.1 s: still running at 2.0, done at 2.125.
  RunFor(2.0, 0.125f);
  EXPECT_TRUE(weapon->IsReloading()) << "2 s x 1.05";
  Step(0.125f);
  EXPECT_FALSE(weapon->IsReloading());
  EXPECT_EQ(weapon->AmmoInMagazine(), 40);
  // The reload took the 10 missing rounds from the 100 in reserve.
  EXPECT_EQ(inventory->MediumAmmo(), 90);
}

TEST_F(HitscanWeaponTest, ReplacingTheConfigurationMidReloadEndsItSilently) {
  auto config = RayConfig();
  config->supportsBurst = true;
  MakeShooter(config);
  // Serves twice: it makes room for a reload to start, and it shows below that attachments survive
  // the swap.
  ASSERT_TRUE(weapon->TryEquipAttachment(Inventory::WeaponLootCodec::BuildAttachment("mag_extended")));
  inventory->AddAmmo(AmmoClass::Medium, 50);
  ASSERT_TRUE(weapon->BeginReload());
  weapon->SetAimState(true);
  RecordEvents();

  auto next = RayConfig();
  next->magazineSize = 20;
  next->defaultFireMode = WeaponFireMode::Semi;
  // False keeps the extended magazine, hence a capacity of 30 with only 20 rounds loaded.
  ASSERT_TRUE(weapon->ReplaceConfig(next, false));
  EXPECT_FALSE(weapon->IsReloading());
  EXPECT_FALSE(weapon->IsAiming());
  EXPECT_EQ(weapon->AmmoInMagazine(), 20) << "magazineSize without the extended magazine's extras";
  EXPECT_EQ(weapon->MagazineCapacity(), 30);
  // Long enough for the old reload to have ended if it were still running; no further event and an
  // untouched reserve of 50 show that it was stopped.
  RunFor(5.0, 0.125f);
  EXPECT_THAT(events, ElementsAre("AmmoChanged 20", "FireModeChanged 0"));
  EXPECT_EQ(inventory->MediumAmmo(), 50);
  // A null configuration is refused as a whole: the one in use stays, even though clearing the
  // attachments was asked for.
  EXPECT_FALSE(weapon->ReplaceConfig(nullptr, true));
  EXPECT_EQ(weapon->Config(), next);
}

TEST_F(HitscanWeaponTest, DeactivatingTheWeaponMidReloadDoesNotLockIt) {
  MakeShooter(RayConfig());
  weapon->TryFire();
  inventory->AddAmmo(AmmoClass::Medium, 10);
  ASSERT_TRUE(weapon->BeginReload());
  // Makes the object inactive, so OnDisable resets the reload flag that the stopped routine can no
  // longer clear.
  weapon->gameObject()->SetActive(false);
  weapon->gameObject()->SetActive(true);
  EXPECT_FALSE(weapon->IsReloading());
  // Lets the interval of the first shot pass, so a refusal could only come from a stuck reload.
  RunFor(0.5, 0.125f);
  EXPECT_TRUE(weapon->TryFire());
}

// ---- Attachments ----

TEST_F(HitscanWeaponTest, DetachingAnExtendedMagazineReturnsTheSurplusToTheReserve) {
  MakeShooter(RayConfig());
  auto extended = Inventory::WeaponLootCodec::BuildAttachment("mag_extended");
  ASSERT_TRUE(weapon->TryEquipAttachment(extended));
  inventory->AddAmmo(AmmoClass::Medium, 10);
  // Tops the magazine up from 30 to 40 and empties the reserve, so the 10 rounds found there later
  // must have come from the detached magazine.
  ASSERT_TRUE(weapon->ReloadInstant());
  ASSERT_EQ(weapon->AmmoInMagazine(), 40);
  RecordEvents();
  HitscanWeapon::Attachment removed;
  ASSERT_TRUE(weapon->TryDetachAttachment(AttachmentSlot::Magazine, removed));
  EXPECT_EQ(removed, extended);
  EXPECT_EQ(weapon->AmmoInMagazine(), 30);
  EXPECT_EQ(inventory->MediumAmmo(), 10);
  // Trimming raises nothing itself, so one detach gives one AmmoChanged, with the trimmed count.
  EXPECT_THAT(events, ElementsAre("AmmoChanged 30"));
  EXPECT_FALSE(weapon->TryDetachAttachment(AttachmentSlot::Magazine, removed));
  // The failed call overwrote the attachment held from the first one: the output is set either
  // way.
  EXPECT_EQ(removed, nullptr);
}

TEST_F(HitscanWeaponTest, EquipRespectsTheConfigurationsSlotSupport) {
  auto config = RayConfig();
  config->supportsOptic = false;
  MakeShooter(config);
  EXPECT_FALSE(weapon->TryEquipAttachment(Inventory::WeaponLootCodec::BuildAttachment("optic_4x")));
  EXPECT_FALSE(weapon->TryEquipAttachment(nullptr));
  EXPECT_TRUE(weapon->TryEquipAttachment(Inventory::WeaponLootCodec::BuildAttachment("grip_vertical")));
  // No shot was fired, so recoil growth is 1 and only the configured value and the grip's
  // multiplier count: 0.95 vertical and 0.414 horizontal.
  EXPECT_FLOAT_EQ(weapon->CurrentVerticalRecoil(), 1.25f * 0.76f);
  EXPECT_FLOAT_EQ(weapon->CurrentHorizontalRecoil(), 0.45f * 0.92f);
}

TEST_F(HitscanWeaponTest, RestorePickupStateFitsSupportedSlotsAndFillsOnNegativeCount) {
  auto config = RayConfig();
  // The compensator handed over below must be left out without stopping the other attachments from
  // being fitted.
  config->supportsMuzzle = false;
  MakeShooter(config);
  using Inventory::WeaponLootCodec;
  weapon->RestorePickupState(-1, WeaponLootCodec::BuildAttachment("optic_2x"),
                             WeaponLootCodec::BuildAttachment("muzzle_compensator"),
                             WeaponLootCodec::BuildAttachment("mag_extended"), nullptr);
  // The extended magazine is fitted before the count is judged, so full means 40 and not 30.
  EXPECT_EQ(weapon->AmmoInMagazine(), 40);
  EXPECT_NE(weapon->GetAttachment(AttachmentSlot::Optic), nullptr);
  EXPECT_EQ(weapon->GetAttachment(AttachmentSlot::Muzzle), nullptr);
  weapon->RestorePickupState(12, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(weapon->AmmoInMagazine(), 12);
  EXPECT_NE(weapon->GetAttachment(AttachmentSlot::Magazine), nullptr) << "none keeps what the slot holds";
  // One above the capacity counts as invalid and fills the magazine, as a negative count does.
  weapon->RestorePickupState(41, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(weapon->AmmoInMagazine(), 40);
}

// ---- Spread, bloom and recoil growth ----

/// How far a shot turned from the aim, in degrees: vertically (positive downward, as a positive pitch turns) and
/// horizontally (positive clockwise seen from above, as a positive yaw turns).
struct Deviation {
  float vertical;
  float horizontal;
};

// Splits the turn into elevation and heading. Since ApplySpread pitches about the shot's right
// axis and yaws about world up, the first changes elevation alone and the second heading alone, so
// each result can be compared directly with one random draw.
Deviation DeviationOf(const Vector3& aim, const Vector3& shot) {
  const auto elevation = [](const Vector3& v) { return std::asin(static_cast<double>(v.normalized().y)); };
  const auto heading = [](const Vector3& v) { return std::atan2(static_cast<double>(v.x), static_cast<double>(v.z)); };
  // Wraps the difference into half a turn either way: from 179 to -179 degrees is 2 degrees, not
  // -358.
  const double turn = std::remainder(heading(shot) - heading(aim), 2.0 * std::numbers::pi);
  const double toDegrees = 180.0 / std::numbers::pi;
  return {static_cast<float>((elevation(aim) - elevation(shot)) * toDegrees), static_cast<float>(turn * toDegrees)};
}

/// Turns the aim camera to a heading (degrees clockwise from +z seen from above) and an elevation (degrees up).
void Face(engine::Camera* camera, float heading, float elevation) {
  // The sign is flipped because a positive pitch turns the view downward.
  camera->transform()->SetRotation(engine::Quaternion::Euler(-elevation, heading, 0.0f));
}

struct SpreadCase {
  const char* name;
  bool aiming;
  float movement;
  bool crouching;
  bool prone;
  // Warm-up shots that build bloom before the measured one.
  int shotsBefore;
  float expectedBound;  // degrees
};

// Facing along +x, where turning about the world axes would leave no vertical spread: the first draw is the
// vertical deviation and the second the horizontal one, each within the bound the stance and bloom give.
TEST_F(HitscanWeaponTest, SpreadBoundFollowsStanceMovementAttachmentsAndBloom) {
  // 2 degrees times 0.9 gives 1.8. The cases multiply this by the default stance factors: aiming
  // gives 0.864 and half speed 2.565.
  const float base = 2.0f * 0.9f;  // spreadDegrees x vertical grip
  const std::vector<SpreadCase> cases = {
      {"standing", false, 0.0f, false, false, 0, base},
      {"aiming", true, 0.0f, false, false, 0, base * 0.48f},
      {"half speed", false, 0.5f, false, false, 0, base * (1.0f + 0.85f * 0.5f)},
      {"speed clamped to 1", false, 3.0f, false, false, 0, base * 1.85f},
      {"crouch and prone", false, 0.0f, true, true, 0, base * 0.78f * 0.58f},
      {"after two shots of bloom", false, 0.0f, false, false, 2, base * 1.07f},
  };
  for (const SpreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = RayConfig();
    config->spreadDegrees = 2.0f;
    // An interval of 1 ms, well below the 10 ms steps, so the rate gate does not interfere.
    config->roundsPerSecond = 1000.0f;
    MakeShooter(config);
    Face(camera, 90.0f, 0.0f);
    ASSERT_TRUE(weapon->TryEquipAttachment(Inventory::WeaponLootCodec::BuildAttachment("grip_vertical")));
    weapon->SetEnabled(false);  // no bloom recovery between the shots
    for (int i = 0; i < c.shotsBefore; ++i) {
      Step(0.01f);
      weapon->TryFire();
    }
    Step(0.01f);
    weapon->SetAimState(c.aiming);
    weapon->SetMovementState(c.movement, c.crouching, c.prone);
    Vector3 direction;
    // Subscribed after the warm-up shots, so only the measured direction is captured.
    weapon->ShotFired.Add([&](Vector3, Vector3 d) { direction = d; });

    // Draws the two values the weapon is expected to draw, then rewinds the generator so that it
    // gets the same ones. This works only while ApplySpread draws pitch first, then yaw, and
    // nothing else draws before it in the shot.
    engine::Random::InitState(77);
    const float pitch = engine::Random::Range(-c.expectedBound, c.expectedBound);
    const float yaw = engine::Random::Range(-c.expectedBound, c.expectedBound);
    engine::Random::InitState(77);
    ASSERT_TRUE(weapon->TryFire());
    const Deviation deviation = DeviationOf(camera->transform()->forward(), direction);
    EXPECT_NEAR(deviation.vertical, pitch, 1e-4f);
    EXPECT_NEAR(deviation.horizontal, yaw, 1e-4f);
    EXPECT_NEAR(direction.magnitude(), 1.0f, 1e-5f);
    engine::Destroy(shooter);
    Step(0.01f);
  }
}

struct FacingCase {
  const char* name;
  float heading;    // degrees clockwise from +z
  float elevation;  // degrees up
};

// Whichever way the shooter faces, both the vertical and the horizontal deviation of a shot stay within the spread
// angle and, over many shots, reach it.
TEST_F(HitscanWeaponTest, SpreadReachesItsAngleVerticallyAndHorizontallyInEveryFacing) {
  const float spread = 5.0f;
  const int shots = 400;
  const std::vector<FacingCase> cases = {
      {"along +z", 0.0f, 0.0f},
      {"between +z and +x", 45.0f, 0.0f},
      {"along +x", 90.0f, 0.0f},
      {"along -x, looking 30 degrees up", -90.0f, 30.0f},
  };
  for (const FacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = RayConfig();
    config->spreadDegrees = spread;
    config->roundsPerSecond = 1000.0f;
    // One round per shot, so the magazine lasts for the whole run.
    config->magazineSize = shots;
    // Keeps the angle at 5 degrees throughout; bloom would widen later shots past the upper limit.
    config->bloomPerShot = 0.0f;
    MakeShooter(config);
    Face(camera, c.heading, c.elevation);
    std::vector<Vector3> directions;
    weapon->ShotFired.Add([&](Vector3, Vector3 d) { directions.push_back(d); });
    // A fixed seed makes the outcome the same on each run, so the 97 % limit below either holds or
    // fails consistently.
    engine::Random::InitState(1234);
    for (int i = 0; i < shots; ++i) {
      Step(0.01f);
      ASSERT_TRUE(weapon->TryFire());
    }
    ASSERT_EQ(directions.size(), static_cast<std::size_t>(shots));
    const Vector3 aim = camera->transform()->forward();
    float maxVertical = 0.0f;
    float maxHorizontal = 0.0f;
    for (const Vector3& d : directions) {
      const Deviation deviation = DeviationOf(aim, d);
      maxVertical = std::max(maxVertical, std::abs(deviation.vertical));
      maxHorizontal = std::max(maxHorizontal, std::abs(deviation.horizontal));
    }
    // The small allowance covers rounding in the rotations and the angle calculation.
    EXPECT_LE(maxVertical, spread + 1e-3f);
    EXPECT_LE(maxHorizontal, spread + 1e-3f);
    EXPECT_GE(maxVertical, spread * 0.97f);
    EXPECT_GE(maxHorizontal, spread * 0.97f);
    engine::Destroy(shooter);
    Step(0.01f);
  }
}

TEST_F(HitscanWeaponTest, BloomAndRecoilGrowthBuildUpToTheirCeilingsAndRecoverWhileEnabled) {
  auto config = RayConfig();
  config->bloomPerShot = 0.1f;
  config->maxBloom = 0.25f;
  config->bloomRecoveryPerSecond = 0.5f;
  config->recoilGrowthPerShot = 0.2f;
  config->maxRecoilGrowth = 1.5f;
  config->recoilRecoveryPerSecond = 1.0f;
  config->roundsPerSecond = 8.0f;
  MakeShooter(config);
  Step(0.125f);               // the weapon's Start
  weapon->SetEnabled(false);  // holstered: recovery pauses while calls still work
  // Bloom would go 0.1, 0.2, 0.3 and stops at 0.25; growth would go 1.2, 1.4, 1.6 and stops at
  // 1.5. The steps between equal the shot interval of 0.125 s.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(weapon->TryFire());
    Step(0.125f);
  }
  EXPECT_FLOAT_EQ(weapon->Bloom(), 0.25f);
  EXPECT_FLOAT_EQ(weapon->RecoilGrowth(), 1.5f);
  EXPECT_FLOAT_EQ(weapon->CurrentVerticalRecoil(), 1.25f * 1.5f);

  weapon->SetEnabled(true);
  // A quarter second takes 0.125 off bloom and 0.25 off growth, half of what each has built up.
  Step(0.25f);
  EXPECT_NEAR(weapon->Bloom(), 0.125f, 1e-6f);
  EXPECT_NEAR(weapon->RecoilGrowth(), 1.25f, 1e-6f);
  Step(0.25f);
  // One step more than needed, to show that neither value runs past its rest point.
  Step(0.25f);
  EXPECT_EQ(weapon->Bloom(), 0.0f) << "stops exactly at 0";
  EXPECT_EQ(weapon->RecoilGrowth(), 1.0f) << "stops exactly at 1";
}

// ---- Hits ----

TEST_F(HitscanWeaponTest, AWallHitRaisesOnlyTheImpact) {
  // The wall carries no identity, vitals or damageable, so the hit is resolved no further than its
  // impact.
  MakeShooter(RayConfig());
  MakeTarget("Wall");
  RecordEvents();
  ASSERT_TRUE(weapon->TryFire());
  EXPECT_THAT(events, ElementsAre("AmmoChanged 29", "ShotFired", "ImpactOccurred"));
  EXPECT_NEAR(impactPoint.z, 9.5f, 1e-4f);
  EXPECT_NEAR(impactPoint.y, 1.5f, 1e-4f);
}

TEST_F(HitscanWeaponTest, AMissStillCountsAsAShot) {
  MakeShooter(RayConfig());
  RecordEvents();
  // The result tells that a round left the weapon, not that it struck something.
  EXPECT_TRUE(weapon->TryFire());
  EXPECT_THAT(events, ElementsAre("AmmoChanged 29", "ShotFired"));
}

TEST_F(HitscanWeaponTest, ALocalDamageableTakesTheRegionScaledDamageFromTheWeapon) {
  MakeShooter(RayConfig());
  DamageProbe* probe = MakeTarget()->AddComponent<DamageProbe>();
  RecordEvents();
  ASSERT_TRUE(weapon->TryFire());
  // Fixes the order listeners rely on: the shot, then the impact, then the damage results.
  EXPECT_THAT(events,
              ElementsAre("AmmoChanged 29", "ShotFired", "ImpactOccurred", "HitConfirmed", "DetailedHitConfirmed 0"));
  ASSERT_EQ(probe->amounts.size(), 1u);
  // The default damage of 28 times the head multiplier of 2.15.
  EXPECT_NEAR(probe->amounts[0], 28.0f * 2.15f, 1e-4f) << "a head hit at 9.5 m: 60.2";
  EXPECT_EQ(probe->lastSource, weapon->gameObject());
  EXPECT_NEAR(lastDamage, 60.2f, 1e-4f);
  EXPECT_NEAR(detailedDamage, 60.2f, 1e-4f);
}

TEST_F(HitscanWeaponTest, ARemoteNetworkedPlayerGetsOnlyTheNetworkHit) {
  MakeShooter(RayConfig());
  GameObject* remote = MakeTarget("RemotePlayer");
  // A filled id and false for local are both needed to send the hit down the network path.
  remote->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("user-42", false);
  auto* vitals = remote->AddComponent<Player::PlayerVitals>().get();
  RecordEvents();
  ASSERT_TRUE(weapon->TryFire());
  EXPECT_THAT(events, ElementsAre("AmmoChanged 29", "ShotFired", "ImpactOccurred", "NetworkPlayerHit user-42",
                                  "DetailedHitConfirmed 0"));
  EXPECT_NEAR(lastDamage, 60.2f, 1e-4f);
  EXPECT_NEAR(lastPoint.z, 9.5f, 1e-4f);
  // The target has vitals that could have been hurt; full health shows that the network path
  // replaces local damage.
  EXPECT_EQ(vitals->Health(), 100.0f);
}

TEST_F(HitscanWeaponTest, ALocalOrBlankIdentityIsDamagedLocally) {
  // Two separate ways out of the network path: the first identity is local, the second has an id
  // of spaces only, which counts as blank.
  for (const auto& [id, local] : {std::pair<const char*, bool>{"me", true}, {"  ", false}}) {
    SCOPED_TRACE(id);
    MakeShooter(RayConfig());
    GameObject* target = MakeTarget();
    target->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize(id, local);
    auto* vitals = target->AddComponent<Player::PlayerVitals>().get();
    events.clear();
    RecordEvents();
    weapon->TryFire();
    EXPECT_EQ(Count("NetworkPlayerHit"), 0);
    EXPECT_EQ(Count("HitConfirmed"), 1);
    EXPECT_NEAR(vitals->Health(), 100.0f - 60.2f, 1e-3f);
    engine::Destroy(shooter);
    // The targets stand in the same place, so one left over could take the next case's shot.
    engine::Destroy(target);
    Step();
  }
}

TEST_F(HitscanWeaponTest, ArmourReducesTheReportedDamageToTheHealthLost) {
  MakeShooter(RayConfig());
  auto* vitals = MakeTarget()->AddComponent<Player::PlayerVitals>().get();
  vitals->AddArmor(20.0f);
  RecordEvents();
  weapon->TryFire();
  // 60 % of 60.2 is 36.12, more than the 20 points available, so the armour is used up and 40.2
  // reaches health.
  const float lost = 60.2f - 20.0f;  // armour takes at most 60 % of the hit, here all 20 points
  EXPECT_NEAR(vitals->Health(), 100.0f - lost, 1e-3f);
  EXPECT_NEAR(lastDamage, lost, 1e-3f);
  EXPECT_NEAR(detailedDamage, lost, 1e-3f);
}

TEST_F(HitscanWeaponTest, DamageIsClampedTo250PerHit) {
  auto config = RayConfig();
  // Times the head multiplier this would be 430, well above the ceiling.
  config->damage = 200.0f;
  MakeShooter(config);
  DamageProbe* probe = MakeTarget()->AddComponent<DamageProbe>();
  weapon->TryFire();
  ASSERT_EQ(probe->amounts.size(), 1u);
  EXPECT_EQ(probe->amounts[0], 250.0f);
}

TEST_F(HitscanWeaponTest, TheShootersOwnCollidersAreSkipped) {
  MakeShooter(RayConfig());
  GameObject* shield = GameObject::Create("OwnShield", shooter->transform());
  // Stands in the line of fire between the muzzle and the wall, so it would take the hit if own
  // colliders counted.
  shield->transform()->SetLocalPosition(Vector3(0, 1.5f, 2.0f));
  shield->AddComponent<engine::BoxCollider>();
  MakeTarget("Wall");
  RecordEvents();
  weapon->TryFire();
  // The impact lies on the wall behind the shield, so the search went on past the skipped hit.
  EXPECT_NEAR(impactPoint.z, 9.5f, 1e-4f);
}

TEST_F(HitscanWeaponTest, AGunKillIsCreditedToTheShootersParticipant) {
  auto config = RayConfig();
  // Enough to kill in one head hit: 258 is cut to 250, still above the victim's 100 health.
  config->damage = 120.0f;
  MakeShooter(config);
  auto* shooterParticipant = shooter->AddComponent<BattleRoyale::MatchParticipant>().get();
  GameObject* victim = MakeTarget("Victim");
  victim->AddComponent<Player::PlayerDamageable>();
  auto* victimParticipant = victim->AddComponent<BattleRoyale::MatchParticipant>().get();
  victimParticipant->isBot = true;
  BattleRoyale::MatchParticipant* creditedAttacker = nullptr;
  BattleRoyale::MatchParticipant* reportedVictim = nullptr;
  // Both arguments are captured because the weapon passes on only its own object as the source;
  // the participant sits on the shooter's root above it and has to be found from there.
  Hud::KillFeedBus::KillReported().Add([&](auto* attacker, auto* dead) {
    creditedAttacker = attacker;
    reportedVictim = dead;
  });
  RecordEvents();
  ASSERT_TRUE(weapon->TryFire());
  EXPECT_EQ(creditedAttacker, shooterParticipant);
  EXPECT_EQ(reportedVictim, victimParticipant);
  EXPECT_EQ(Count("HitConfirmed killed"), 1);
  EXPECT_EQ(Count("DetailedHitConfirmed 0 killed"), 1);
  // The report is the difference in health, so damage beyond the last point does not count.
  EXPECT_NEAR(lastDamage, 100.0f, 1e-4f) << "the health actually lost";
}

}  // namespace
}  // namespace Zor::Combat
