/*
 * Drives a complete local player with simulated keys and checks movement, camera, drop and combat
 * input. The fixture builds camera, ground and player and runs one frame, so the tests start with
 * components that have already updated. Some tests call the rig's functions directly for exact
 * numbers, others hold keys while frames run and look at the character, parachute or weapon. Key
 * state outlives a test unless it is reset.
 */
#include "player/StarterThirdPersonRig.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "player/PlayerVitals.h"
#include "player/StarterCombatInput.h"
#include "player/testing/TouchTestScene.h"

namespace Zor::Player {
namespace {

using engine::Input;
using engine::KeyCode;
using engine::Vector3;

class StarterThirdPersonRigTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Made before the player so that the rig can find the main camera when it wakes and hand it to
    // the motor.
    camera = Testing::MakeMainCamera();
    Testing::MakeGround();
    player = Testing::MakeLocalPlayer();
    rig = player->GetComponent<StarterThirdPersonRig>();
    motor = player->GetComponent<ThirdPersonMotor>();
    ASSERT_NE(rig, nullptr);
    Step();
  }
  void TearDown() override {
    // Some tests end with keys or the mouse button still down, which would otherwise steer the
    // next test's player.
    Input::ResetInputAxes();
    EngineTest::TearDown();
  }
  engine::Camera* camera = nullptr;
  BattleRoyale::MatchParticipant* player = nullptr;
  StarterThirdPersonRig* rig = nullptr;
  ThirdPersonMotor* motor = nullptr;
};

TEST_F(StarterThirdPersonRigTest, MoveKeysGiveAVectorOfLengthOneAtMost) {
  struct Case {
    std::vector<KeyCode> keys;
    engine::Vector2 expected;
  };
  const Case cases[] = {
      {{KeyCode::W, KeyCode::D}, {0.70710677f, 0.70710677f}},
      {{KeyCode::UpArrow}, {0.0f, 1.0f}},
      {{KeyCode::A, KeyCode::D}, {0.0f, 0.0f}},
      {{KeyCode::S, KeyCode::LeftArrow}, {-0.70710677f, -0.70710677f}},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.keys) Input::PressKey(k);
    const engine::Vector2 move = StarterThirdPersonRig::ReadMoveKeys();
    EXPECT_NEAR(move.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(move.y, c.expected.y, 1e-5f);
    for (KeyCode k : c.keys) Input::ReleaseKey(k);
  }
  // Held for a second, W and D walk the character at walking speed, not sqrt(2) times it.
  Input::PressKey(KeyCode::W);
  Input::PressKey(KeyCode::D);
  const Vector3 from = player->transform()->position();
  RunFor(1.0);
  const Vector3 moved = player->transform()->position() - from;
  // The lower bound shows that the character really walked; without it, standing still would pass
  // the speed limit below.
  EXPECT_GT(moved.magnitude(), 1.0f);
  EXPECT_LE(moved.magnitude(), motor->walkSpeed + 0.01f);
}

TEST_F(StarterThirdPersonRigTest, TheCameraStopsShortOfWallsAndFallsBackBehindWhenPushedTooClose) {
  // The sweep from the raised look point toward the offset meets a wall 0.5 m out.
  const Vector3 lookPoint = player->transform()->position() + Vector3::up() * 1.45f;
  const Vector3 start = lookPoint + Vector3::up() * 0.12f;
  const Vector3 desired = player->transform()->position() + player->transform()->rotation() * rig->cameraOffset;
  const Vector3 direction = (desired - start).normalized();
  // The box centre lies 0.83 m out: 0.5 m of travel, the sphere's 0.28 m radius and half the
  // wall's 0.1 m thickness. The wall is then turned to face the sweep so that these lengths add up
  // along it.
  engine::BoxCollider* wall = Testing::MakeBox("Wall", start + direction * (0.5f + 0.28f + 0.05f), {4.0f, 4.0f, 0.1f});
  wall->transform()->SetRotation(engine::Quaternion::LookRotation(direction));
  const Vector3 hit = rig->ResolveCameraCollision(lookPoint, desired);
  EXPECT_NEAR((hit - start).magnitude(), 0.6f, 2e-3f) << "0.5 - 0.18 is below the 0.6 floor";
  EXPECT_EQ(rig->ResolveCameraCollision(lookPoint, start + Vector3(0.0f, 0.0f, 0.005f)),
            start + Vector3(0.0f, 0.0f, 0.005f))
      << "nothing to sweep";
  // Removed at once, because the wall would otherwise stop the sweep before it reached the post.
  engine::DestroyImmediate(wall->gameObject());

  // A post on the way that leaves the camera closer than 1.15 m to the look point (but not the way straight back):
  // the camera goes 1.15 m straight back and 0.55 m up instead.
  Testing::MakeBox("Post", start + direction * 1.6f, {0.1f, 0.1f, 0.1f});
  // The post halts the sphere after about 1.26 m, and the padding leaves 1.08 m, which is roughly
  // 1.1 m from the look point and just under the minimum. Three seconds at 14 per second leave
  // practically nothing of the camera's way to go.
  RunFor(3.0);
  // Straight back is negative z here because the player faces along positive z.
  const Vector3 fallback = lookPoint + Vector3(0.0f, 0.0f, -1.15f) + Vector3::up() * 0.55f;
  EXPECT_LT((camera->transform()->position() - fallback).magnitude(), 0.02f);
  EXPECT_GT(Vector3::Dot(camera->transform()->forward(), (lookPoint - fallback).normalized()), 0.999f);
}

TEST_F(StarterThirdPersonRigTest, SpaceJumpsFromThePlaneAndOpensTheCanopy) {
  Testing::BoardPlane(player, 300.0f);
  auto* seat = player->GetComponent<BattleRoyale::DropPlanePassenger>();
  ASSERT_TRUE(seat->IsAboard());
  // The key is down for one frame and up for the next, so a second call counts as a new press and
  // not as a held key.
  auto press = [&](KeyCode key) {
    Input::PressKey(key);
    Step();
    Input::ReleaseKey(key);
    Step();
  };
  press(KeyCode::Space);
  EXPECT_TRUE(seat->HasJumped());
  auto* chute = player->GetComponent<BattleRoyale::ParachuteController>();
  ASSERT_TRUE(chute->IsActive());
  ASSERT_FALSE(chute->IsOpen()) << "300 m up: the canopy is still closed";
  Input::PressKey(KeyCode::A);
  Step();
  EXPECT_EQ(chute->SteerInput(), engine::Vector2(-1.0f, 0.0f));
  Input::ReleaseKey(KeyCode::A);
  // The same key now reaches the parachute, since the player is no longer aboard.
  press(KeyCode::Space);
  EXPECT_TRUE(chute->IsOpen());
}

TEST_F(StarterThirdPersonRigTest, CombatKeysAreBlockedAboardAndFireCancelsAHeal) {
  auto* combat = player->gameObject()->AddComponent<Combat::StarterCombatInput>().get();
  auto* inventory = player->GetComponent<Inventory::PlayerInventory>();
  Combat::HitscanWeapon* weapon = inventory->ActiveWeapon();
  const int ammo = weapon->AmmoInMagazine();
  player->GetComponent<PlayerVitals>()->ApplyDamage(60.0f);
  // The heal must be running before the shot, or its absence afterwards would prove nothing.
  ASSERT_TRUE(inventory->TryUseMedkit());
  Input::PressMouseButton(0);
  // A single frame with the button down, so that exactly one round is spent.
  Step();
  Input::ReleaseMouseButton(0);
  EXPECT_FALSE(inventory->IsHealing()) << "firing cancels the heal";
  EXPECT_EQ(weapon->AmmoInMagazine(), ammo - 1);
  EXPECT_FALSE(combat->IsCombatBlocked());

  Testing::BoardPlane(player);
  EXPECT_TRUE(combat->IsCombatBlocked());
  RunFor(0.5);
  // The earlier shot left the magazine one round short, so it is not a full magazine that keeps R
  // from reloading.
  Input::PressKey(KeyCode::R);
  Input::PressMouseButton(0);
  Step();
  EXPECT_EQ(weapon->AmmoInMagazine(), ammo - 1) << "no fire aboard";
  EXPECT_FALSE(weapon->IsReloading()) << "no reload aboard";
}

}  // namespace
}  // namespace Zor::Player
