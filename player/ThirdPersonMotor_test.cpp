/*
 * Drives a real motor on a character controller through simulated frames and compares where it
 * ends up, its capsule and its jump and vault times with numbers worked out from the default
 * tuning. The base fixture lays a floor and builds players, and the vault and swim fixtures add an
 * obstacle or replace the floor with a pool. Most tests let the player settle on the ground for a
 * few frames, give input or requests, step, then measure. Walls and ceilings usually come after
 * the player, and objects left by one case are destroyed before the next because the cases reuse
 * the same spot.
 */
#include "player/ThirdPersonMotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "world/SwimVolume.h"

namespace Zor::Player {
namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// Expected frame counts depend on this step: a 0.34 s vault lasts 20.4 frames, so it ends on the
// 21st.
constexpr float kDt = 1.0f / 60.0f;

// A renderer drawing a box of the given size around its object's origin (what a water volume measures).
class BoxRenderer : public engine::Renderer {
  ZOR_COMPONENT(BoxRenderer)

 public:
  Vector3 size = Vector3::one();
  // The box is centred on the object, so its top lies half of size.y above the object's position.
  engine::Bounds localBounds() const override { return engine::Bounds(Vector3::zero(), size); }
};

// `size` holds full edge lengths, and the collider sits on the object's origin, so `center` is the
// middle of the box.
engine::GameObject* Box(const std::string& name, const Vector3& center, const Vector3& size) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(center);
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
  return go;
}

// A box whose top face lies at `top`.
engine::GameObject* Slab(const std::string& name, float top, const Vector3& size, float x = 0.0f, float z = 0.0f) {
  // Lowers the centre by half the thickness: a top of 0 with a height of 1 puts the centre at
  // -0.5. For a ceiling, callers pass the wanted underside plus the thickness as `top`.
  return Box(name, Vector3(x, top - size.y * 0.5f, z), size);
}

class ThirdPersonMotorTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // With the floor's top at 0, a player's y reads directly as height above ground.
    Slab("Floor", 0.0f, {200, 1, 200});
  }

  // The fallback player's capsule: height 2, radius 0.45, centre 1 m up, feet at `feet`.
  ThirdPersonMotor* MakePlayer(const Vector3& feet = Vector3::zero()) {
    auto* go = engine::GameObject::Create("Player");
    go->transform()->SetPosition(feet);
    // The controller is added and sized before the motor, so the motor starts out with the 2 m
    // capsule that the stance heights are shares of.
    engine::CharacterController* cc = go->AddComponent<engine::CharacterController>();
    cc->SetHeight(2.0f);
    cc->SetRadius(0.45f);
    cc->SetCenter({0, 1, 0});
    ThirdPersonMotor* motor = go->AddComponent<ThirdPersonMotor>();
    controller = cc;
    return motor;
  }

  // The origin is the foot point because the standing capsule's centre is 1 m up, exactly half its
  // height.
  Vector3 Feet(ThirdPersonMotor* m) const { return m->transform()->position(); }
  // Measured in the object's own space, so it stays 0 wherever the player stands as long as the
  // centre is kept at half the height.
  float CapsuleBottom() const { return controller->center().y - controller->height() * 0.5f; }

  // Horizontal metres per second over `seconds` with the current input.
  float MeasureSpeed(ThirdPersonMotor* m, double seconds = 0.5) {
    // Uses straight-line displacement, so a curved path would read too slow. Height is dropped to
    // keep settling or falling out of the result; 2.25 m in 0.5 s gives 4.5 m/s.
    const Vector3 start = Feet(m);
    RunFor(seconds, kDt);
    Vector3 d = Feet(m) - start;
    d.y = 0;
    return d.magnitude() / static_cast<float>(seconds);
  }

  // Refers to the player made last: each MakePlayer call replaces it, so the shape checks read the
  // newest capsule.
  engine::CharacterController* controller = nullptr;
};

TEST_F(ThirdPersonMotorTest, RequiresAController) {
  auto* go = engine::GameObject::Create("Bare");
  // No controller is added by hand here; the motor's requirement has to bring one along.
  go->AddComponent<ThirdPersonMotor>();
  EXPECT_NE(go->GetComponent<engine::CharacterController>(), nullptr);
}

TEST_F(ThirdPersonMotorTest, MoveInputLongerThanOneIsScaledToOne) {
  struct Case {
    Vector2 input;
    Vector2 velocity;  // expected m/s along x and z at walking speed, no camera: world axes
  };
  // The first input has length 5 and becomes (0.6, 0.8), giving 2.7 and 3.6 m/s. The second has
  // length 0.5 and must stay as it is, giving 1.35 and 1.8 m/s, so a short vector means a slower
  // walk.
  const Case cases[] = {{{3, 4}, {0.6f * 4.5f, 0.8f * 4.5f}}, {{0.3f, 0.4f}, {0.3f * 4.5f, 0.4f * 4.5f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input.x << ", " << c.input.y);
    ThirdPersonMotor* m = MakePlayer();
    RunFor(0.1, kDt);
    m->SetMoveInput(c.input);
    const Vector3 start = Feet(m);
    RunFor(0.5, kDt);
    const Vector3 d = (Feet(m) - start) / 0.5f;
    EXPECT_NEAR(d.x, c.velocity.x, 0.05f);
    EXPECT_NEAR(d.z, c.velocity.y, 0.05f);
    EXPECT_NEAR(Feet(m).y, 0.0f, 0.1f);
    // The next case starts at the same origin, where a leftover capsule would be in its way.
    engine::DestroyImmediate(m->gameObject());
  }
}

TEST_F(ThirdPersonMotorTest, TurnsTowardTheMoveDirectionRelativeToTheCamera) {
  ThirdPersonMotor* m = MakePlayer();
  auto* cam = engine::GameObject::Create("Camera");
  // The downward pitch must not cost speed: without flattening the heading, only 4.5 x cos 30 =
  // 3.9 m/s would remain along the ground.
  cam->transform()->SetRotation(Quaternion::Euler(30, 90, 0));  // looking down and along +x
  m->SetCamera(cam->transform());
  m->SetMoveInput({0, 1});
  const Vector3 start = Feet(m);
  RunFor(1.0, kDt);
  const Vector3 d = Feet(m) - start;
  // An average this close to full speed over the whole second means the player moves along the
  // camera heading at once and does not wait for its body to finish turning.
  EXPECT_NEAR(d.x, 4.5f, 0.1f);
  EXPECT_NEAR(d.z, 0.0f, 0.05f);
  EXPECT_NEAR(Vector3::Angle(m->transform()->forward(), Vector3::right()), 0.0f, 1.0f);
}

// The capsule must shrink from the top while its feet stay put. The cases run in sequence on one
// player, so returning to crouch after prone also shows that heights come from the standing height
// and not from the current one: 0.68 x 2 = 1.36 both times.
TEST_F(ThirdPersonMotorTest, CapsuleHeightPerStanceKeepsItsBottom) {
  ThirdPersonMotor* m = MakePlayer();
  struct Case {
    PlayerStance stance;
    float height;
  };
  // Prone is the 2r + 0.05 minimum (0.95), not 0.44 x 2 = 0.88.
  const Case cases[] = {{PlayerStance::Crouch, 1.36f}, {PlayerStance::Prone, 0.95f}, {PlayerStance::Crouch, 1.36f},
                        {PlayerStance::Stand, 2.0f},   {PlayerStance::Prone, 0.95f}, {PlayerStance::Stand, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stance));
    EXPECT_TRUE(m->SetStance(c.stance));
    EXPECT_EQ(m->Stance(), c.stance);
    EXPECT_FLOAT_EQ(controller->height(), c.height);
    EXPECT_FLOAT_EQ(m->StanceHeight(c.stance), c.height);
    EXPECT_NEAR(CapsuleBottom(), 0.0f, 1e-6f);
  }
  // Each toggle goes back to standing when its own stance is already active.
  m->ToggleCrouch();
  EXPECT_TRUE(m->IsCrouching());
  m->ToggleCrouch();
  EXPECT_EQ(m->Stance(), PlayerStance::Stand);
  m->ToggleProne();
  EXPECT_TRUE(m->IsProne());
  m->ToggleProne();
  EXPECT_EQ(m->Stance(), PlayerStance::Stand);
}

TEST_F(ThirdPersonMotorTest, LowCeilingRefusesRisingButNeverLowering) {
  // Ceilings are placed after the player has taken the lower stance, just above its head.
  struct Case {
    const char* name;
    PlayerStance from;
    float ceilingBottom;
    PlayerStance to;
    bool allowed;
  };
  const Case cases[] = {
      {"crouch to stand under 1.5 m", PlayerStance::Crouch, 1.5f, PlayerStance::Stand, false},
      // Above the top sphere's reach but under the standing head (2 m): still no room to stand.
      {"crouch to stand under 1.9 m", PlayerStance::Crouch, 1.9f, PlayerStance::Stand, false},
      {"crouch to stand under 2.2 m", PlayerStance::Crouch, 2.2f, PlayerStance::Stand, true},
      {"prone to crouch under 1.2 m", PlayerStance::Prone, 1.2f, PlayerStance::Crouch, false},
      {"prone to stand under 1.2 m", PlayerStance::Prone, 1.2f, PlayerStance::Stand, false},
      {"prone to crouch under 1.5 m", PlayerStance::Prone, 1.5f, PlayerStance::Crouch, true},
      {"crouch to prone under 1.4 m", PlayerStance::Crouch, 1.4f, PlayerStance::Prone, true},
      {"stand to crouch under 2.05 m", PlayerStance::Stand, 2.05f, PlayerStance::Crouch, true},
      {"stand to prone under 2.05 m", PlayerStance::Stand, 2.05f, PlayerStance::Prone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThirdPersonMotor* m = MakePlayer();
    ASSERT_TRUE(m->SetStance(c.from));
    // The slab is 0.5 m thick, so adding 0.5 to the wanted underside gives its top: 1.5 becomes a
    // top of 2.0.
    auto* ceiling = Slab("Ceiling", c.ceilingBottom + 0.5f, {6, 0.5f, 6});
    const float heightBefore = controller->height();
    EXPECT_EQ(m->SetStance(c.to), c.allowed);
    EXPECT_EQ(m->Stance(), c.allowed ? c.to : c.from);
    // A refused change must leave the capsule alone as well as the stance, or the head would end
    // up inside the ceiling.
    if (!c.allowed) EXPECT_FLOAT_EQ(controller->height(), heightBefore);
    engine::DestroyImmediate(ceiling);
    engine::DestroyImmediate(m->gameObject());
  }
}

TEST_F(ThirdPersonMotorTest, JumpTakesOffAtTheHeightSpeedAndLands) {
  ThirdPersonMotor* m = MakePlayer();
  RunFor(0.1, kDt);
  ASSERT_TRUE(m->IsGrounded());
  EXPECT_FLOAT_EQ(m->LastJumpAt(), -1.0f);
  m->RequestJump();
  // The request only marks the jump; take-off happens in this step, so its time equals the clock
  // read afterwards.
  Step(kDt);
  EXPECT_FLOAT_EQ(m->LastJumpAt(), engine::Time::time());
  // The take-off speed is sqrt(2 x 22 x 1.25) = sqrt(55); gravity already acts in the take-off frame.
  EXPECT_NEAR(controller->velocity().y, std::sqrt(55.0f) - 22.0f * kDt, 0.01f);
  const float takeOff = m->LastJumpAt();

  float apex = 0.0f;
  // The predicate also records the highest point. The first airborne frame already lifts the feet
  // about 0.12 m, above the 0.1 m limit, so the take-off is not mistaken for the landing.
  bool landed = RunUntil(
      [&] {
        apex = std::max(apex, Feet(m).y);
        return Feet(m).y < 0.1f && m->IsGrounded();
      },
      2.0, kDt);
  EXPECT_TRUE(landed);
  // Stepping by whole frames loses some height: with gravity applied before each move the peak is
  // about 1.19 m, which the tolerance has to cover.
  EXPECT_NEAR(apex, 1.25f, 0.08f);
  // Flight time is twice the take-off speed over gravity: 2 x 7.416 / 22 = 0.67 s.
  EXPECT_NEAR(engine::Time::time() - takeOff, 2.0f * std::sqrt(55.0f) / 22.0f, 0.05f);
  EXPECT_FLOAT_EQ(m->LastJumpAt(), takeOff);
}

TEST_F(ThirdPersonMotorTest, JumpRequestedInTheAirIsDropped) {
  ThirdPersonMotor* m = MakePlayer({0, 3, 0});
  Step(kDt);
  ASSERT_FALSE(m->IsGrounded());
  m->RequestJump();
  // This airborne step uses up the request, so nothing is left to fire on landing.
  Step(kDt);
  ASSERT_TRUE(RunUntil([&] { return m->IsGrounded(); }, 2.0, kDt));
  // The extra half second on the ground gives a request that had been kept time to show itself as
  // a second take-off.
  RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(m->LastJumpAt(), -1.0f);
  EXPECT_NEAR(Feet(m).y, 0.0f, 0.1f);
}

TEST_F(ThirdPersonMotorTest, JumpWhileCrouchedStandsFirstOrDoesNothingUnderALowCeiling) {
  ThirdPersonMotor* m = MakePlayer();
  RunFor(0.1, kDt);
  ASSERT_TRUE(m->SetStance(PlayerStance::Crouch));
  m->RequestJump();
  // Standing up happens inside the request, before any frame has run.
  EXPECT_EQ(m->Stance(), PlayerStance::Stand);
  Step(kDt);
  EXPECT_GT(m->LastJumpAt(), 0.0f);
  engine::DestroyImmediate(m->gameObject());

  // The second player is placed 10 m away, so the roof is built around it alone. Crouched at 1.36
  // m it fits under 1.5 m, but standing at 2 m it does not.
  m = MakePlayer({10, 0, 0});
  RunFor(0.1, kDt);
  ASSERT_TRUE(m->SetStance(PlayerStance::Crouch));
  Slab("LowRoof", 2.0f, {4, 0.5f, 4}, 10.0f);  // bottom at 1.5 m
  m->RequestJump();
  EXPECT_EQ(m->Stance(), PlayerStance::Crouch);
  RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(m->LastJumpAt(), -1.0f);
  EXPECT_NEAR(Feet(m).y, 0.0f, 0.05f);
}

TEST_F(ThirdPersonMotorTest, SprintIsGrantedOnlyWhileStandingAndAnyStanceChangeClearsIt) {
  ThirdPersonMotor* m = MakePlayer();
  RunFor(0.1, kDt);
  m->SetMoveInput({0, 1});
  EXPECT_NEAR(MeasureSpeed(m), 4.5f, 0.05f);
  m->SetSprint(true);
  EXPECT_NEAR(MeasureSpeed(m), 7.0f, 0.05f);

  m->ToggleCrouch();  // clears sprint
  EXPECT_NEAR(MeasureSpeed(m), 2.65f, 0.05f);
  m->SetSprint(true);  // refused while crouched
  // Standing up again at walking speed shows that the refused sprint was not remembered for later.
  m->ToggleCrouch();
  EXPECT_NEAR(MeasureSpeed(m), 4.5f, 0.05f);

  m->ToggleProne();
  m->SetSprint(true);
  EXPECT_NEAR(MeasureSpeed(m), 1.35f, 0.05f);
  m->ToggleProne();
  EXPECT_NEAR(MeasureSpeed(m), 4.5f, 0.05f);

  m->SetDowned(true);
  // Sprint asked for while downed must not carry over to the revived player either.
  m->SetSprint(true);
  m->SetDowned(false);
  EXPECT_NEAR(MeasureSpeed(m), 4.5f, 0.05f);
}

TEST_F(ThirdPersonMotorTest, DownedPlayerCrawlsProneAndIgnoresStanceRequests) {
  ThirdPersonMotor* m = MakePlayer();
  RunFor(0.1, kDt);
  m->SetSprint(true);
  m->SetDowned(true);
  EXPECT_TRUE(m->IsDowned());
  EXPECT_TRUE(m->IsProne());
  EXPECT_FLOAT_EQ(controller->height(), 0.95f);
  m->ToggleCrouch();
  m->ToggleProne();
  // The call reports whether the stance is now the target; the downed player stays prone, so the
  // answer is false.
  EXPECT_FALSE(m->SetStance(PlayerStance::Stand));
  m->RequestJump();
  EXPECT_TRUE(m->IsProne());
  m->SetMoveInput({0, 1});
  // The crawl is 0.58 x 1.35 = 0.783 m/s; the small tolerance keeps it well apart from the
  // ordinary prone speed.
  EXPECT_NEAR(MeasureSpeed(m, 1.0), 0.58f * 1.35f, 0.02f);
  EXPECT_FLOAT_EQ(m->LastJumpAt(), -1.0f);

  m->SetDowned(false);
  EXPECT_FALSE(m->IsDowned());
  EXPECT_EQ(m->Stance(), PlayerStance::Stand);
  EXPECT_FLOAT_EQ(controller->height(), 2.0f);
}

TEST_F(ThirdPersonMotorTest, ReviveWithoutHeadRoomLeavesTheCharacterProne) {
  ThirdPersonMotor* m = MakePlayer();
  RunFor(0.1, kDt);
  m->SetDowned(true);
  // The prone capsule of 0.95 m fits beneath it, while the crouched one of 1.36 m does not.
  Slab("Crawlspace", 1.6f, {6, 0.5f, 6});  // bottom at 1.1 m
  m->SetDowned(false);
  EXPECT_FALSE(m->IsDowned());
  EXPECT_TRUE(m->IsProne());
  m->SetMoveInput({0, 1});
  // The full prone speed shows that the crawl factor depends on being downed and not on the
  // stance.
  EXPECT_NEAR(MeasureSpeed(m, 0.5), 1.35f, 0.05f);
}

// ---- vaulting ----

class ThirdPersonMotorVaultTest : public ThirdPersonMotorTest {
 protected:
  // A player facing +z with an obstacle of `height` whose near face is 0.6 m ahead of its centre line.
  ThirdPersonMotor* Setup(float height) {
    ThirdPersonMotor* m = MakePlayer();
    RunFor(0.1, kDt);
    // Centred 0.8 m ahead and 0.4 m deep, it spans 0.6 to 1.0 m. That leaves 0.15 m in front of
    // the 0.45 m capsule radius and is within the 0.9 m probe reach.
    Slab("Obstacle", height, {2, height, 0.4f}, 0.0f, 0.8f);
    return m;
  }
};

TEST_F(ThirdPersonMotorVaultTest, OneMetreObstacleIsVaultedInTheVaultTimeWithItsArc) {
  ThirdPersonMotor* m = Setup(1.0f);
  m->RequestJump();
  ASSERT_TRUE(m->IsVaulting());
  // The vault begins within the request itself, so its start time is the clock of the last
  // finished frame.
  EXPECT_FLOAT_EQ(m->LastVaultAt(), engine::Time::time());
  EXPECT_FLOAT_EQ(m->LastJumpAt(), -1.0f);
  // Landing sought 0.9 + 1.35 m ahead, 5 cm above the ground found there.
  EXPECT_NEAR(m->VaultTarget().x, 0.0f, 1e-4f);
  EXPECT_NEAR(m->VaultTarget().y, 0.05f, 1e-4f);
  EXPECT_NEAR(m->VaultTarget().z, 2.25f, 1e-4f);

  float highest = 0.0f;
  int frames = 0;
  // The frame limit turns a vault that does not end into a failed check instead of an endless
  // loop.
  while (m->IsVaulting() && frames < 100) {
    Step(kDt);
    ++frames;
    highest = std::max(highest, Feet(m).y);
  }
  // 0.34 s at 60 frames a second: the 21st frame reaches t = 1.
  EXPECT_EQ(frames, 21);
  EXPECT_NEAR(Feet(m).z, 2.25f, 0.02f);
  // Halfway along, the straight line from 0 to 0.05 m is at 0.025 m, and the arc adds its full
  // 0.22 m there.
  EXPECT_NEAR(highest, 0.22f + 0.025f, 0.03f);
  // The player drops the last 5 cm to the floor and must not slide on past the landing point.
  RunFor(0.3, kDt);
  EXPECT_NEAR(Feet(m).z, 2.25f, 0.02f);
  EXPECT_NEAR(Feet(m).y, 0.0f, 0.1f);
  EXPECT_TRUE(m->IsGrounded());
}

TEST_F(ThirdPersonMotorVaultTest, RefusedVaults) {
  struct Case {
    const char* name;
    float height;
    bool blockLanding;
    bool jumpInstead;
  };
  // The vaultable range is 0.34 to 1.25 m, so the first two heights fall on either side of it. The
  // third height is fine, and only its landing is blocked.
  const Case cases[] = {
      {"0.3 m is too low: a jump instead", 0.3f, false, true},
      {"1.6 m is too tall", 1.6f, false, false},
      {"landing blocked", 1.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThirdPersonMotor* m = Setup(c.height);
    // A post beside the landing point: the landing ray misses it, the standing capsule there does not.
    if (c.blockLanding) Slab("Crate", 1.5f, {0.3f, 1.5f, 1}, 0.5f, 2.25f);
    EXPECT_FALSE(m->TryBeginVault());
    m->RequestJump();
    EXPECT_FALSE(m->IsVaulting());
    EXPECT_FLOAT_EQ(m->LastVaultAt(), -1.0f);
    Step(kDt);
    // The jump is checked only where the case asks for it; a false flag makes no claim about
    // whether one happened.
    if (c.jumpInstead) EXPECT_GT(m->LastJumpAt(), 0.0f);
    for (auto* go : engine::GameObject::FindAll("Obstacle", true)) engine::DestroyImmediate(go);
    for (auto* go : engine::GameObject::FindAll("Crate", true)) engine::DestroyImmediate(go);
    engine::DestroyImmediate(m->gameObject());
  }
}

TEST_F(ThirdPersonMotorVaultTest, RequestJumpWithoutVaultJumpsInFrontOfAVaultableObstacle) {
  ThirdPersonMotor* m = Setup(1.0f);
  // The same obstacle height is vaulted by a plain request in the vault test above, so only the
  // argument makes the difference.
  m->RequestJump(false);
  EXPECT_FALSE(m->IsVaulting());
  Step(kDt);
  EXPECT_GT(m->LastJumpAt(), 0.0f);
}

// ---- swimming ----

class ThirdPersonMotorSwimTest : public ThirdPersonMotorTest {
 protected:
  void SetUp() override {
    // The base set-up also lays its wide floor at height 0, level with the water surface, which
    // has to go before the pool can be used.
    ThirdPersonMotorTest::SetUp();
    // A pool 40 m across: its bed 3 m down, the water surface at 0; outside it a bank 1.5 m below the surface.
    engine::DestroyImmediate(engine::GameObject::Find("Floor"));
    Slab("PoolBed", -3.0f, {40, 1, 40});
    // The bank covers x 20 to 60, so it begins exactly where the pool ends. Its top is 0.65 m
    // below the feet of a floating player, who can therefore swim out over it.
    Slab("Bank", -1.5f, {40, 1, 40}, 40.0f);
    auto* water = engine::GameObject::Create("Pool");
    // A box 3 m high centred at -1.5 reaches from the bed at -3 up to the surface at 0.
    water->transform()->SetPosition({0, -1.5f, 0});
    water->AddComponent<BoxRenderer>()->size = {40, 3, 40};
    water->AddComponent<World::SwimVolume>();
  }
};

TEST_F(ThirdPersonMotorSwimTest, EntersWaterFloatsAtTheSurfaceOffsetAndLeavesOnTheBank) {
  ThirdPersonMotor* m = MakePlayer({0, -3, 0});
  m->SetStance(PlayerStance::Crouch);
  Step(kDt);
  EXPECT_TRUE(m->IsSwimming());
  EXPECT_FALSE(m->IsGrounded());
  EXPECT_FLOAT_EQ(m->SwimSurfaceY(), 0.0f);
  // Entering the water stands a crouched player up, and stance changes are refused for as long as
  // it swims.
  EXPECT_EQ(m->Stance(), PlayerStance::Stand);
  EXPECT_FALSE(m->SetStance(PlayerStance::Crouch));

  // The start is 2.15 m too deep. With a gain of 3.4 that asks for 7.3 m/s, cut to the 2.2 limit;
  // the rise slows only within the last 0.65 m, so three seconds are ample.
  RunFor(3.0, kDt);
  EXPECT_NEAR(Feet(m).y, -0.85f, 0.02f);
  // Another second at the same height shows that the player has come to rest and is not passing
  // through it.
  RunFor(1.0, kDt);
  EXPECT_NEAR(Feet(m).y, -0.85f, 0.02f);

  // Jump held: rises at the vertical swim speed.
  const float before = Feet(m).y;
  m->RequestJump();
  Step(kDt);
  EXPECT_NEAR(Feet(m).y - before, 2.2f * kDt, 0.002f);

  auto* cam = engine::GameObject::Create("Camera");
  // The new camera is unrotated, so strafing right means world +x, toward the bank.
  m->SetCamera(cam->transform());
  m->SetSprint(true);
  m->SetMoveInput({1, 0});
  const Vector3 start = Feet(m);
  RunFor(0.5, kDt);
  // Sprint was requested just before, but swimming refuses it and the speed stays at 3.2 m/s.
  EXPECT_NEAR((Feet(m).x - start.x) / 0.5f, 3.2f, 0.05f);

  // At 3.2 m/s the remaining 18 m or so to the pool's edge take under 6 s, inside the limit.
  ASSERT_TRUE(RunUntil([&] { return !m->IsSwimming(); }, 10.0, kDt));
  EXPECT_GT(Feet(m).x, 20.0f);
  m->SetMoveInput({0, 0});
  ASSERT_TRUE(RunUntil([&] { return m->IsGrounded(); }, 2.0, kDt));
  EXPECT_NEAR(Feet(m).y, -1.5f, 0.1f);
}

TEST_F(ThirdPersonMotorSwimTest, DownedPlayersDoNotSwimAndAKnockDownEndsSwimming) {
  ThirdPersonMotor* m = MakePlayer({0, -3, 0});
  Step(kDt);
  ASSERT_TRUE(m->IsSwimming());
  m->SetDowned(true);
  EXPECT_FALSE(m->IsSwimming());
  EXPECT_TRUE(m->IsProne());
  // The player is still under water for this second, so being downed alone has to keep swimming
  // off while it rests on the bed.
  RunFor(1.0, kDt);
  EXPECT_FALSE(m->IsSwimming());
  EXPECT_NEAR(Feet(m).y, -3.0f, 0.1f);
  m->SetDowned(false);
  // Reviving does not restore swimming by itself; the next frame's water check does.
  Step(kDt);
  EXPECT_TRUE(m->IsSwimming());
}

TEST_F(ThirdPersonMotorSwimTest, NoVaultFromShallowWater) {
  // A shallow shelf in the pool: the feet stand on it while in the water, with a vaultable wall ahead.
  Slab("Shelf", -0.5f, {6, 1, 6}, 0.0f, 0.0f);
  // The wall's top is 1 m above feet standing at -0.5 and it is as far away as the obstacle in the
  // vault tests, so swimming is what rules the vault out.
  Slab("Wall", 0.5f, {2, 1.0f, 0.4f}, 0.0f, 0.8f);
  ThirdPersonMotor* m = MakePlayer({0, -0.5f, 0});
  Step(kDt);
  ASSERT_TRUE(m->IsSwimming());
  EXPECT_FALSE(m->TryBeginVault());
  m->RequestJump();
  EXPECT_FALSE(m->IsVaulting());
  EXPECT_FLOAT_EQ(m->LastVaultAt(), -1.0f);
}

}  // namespace
}  // namespace Zor::Player
