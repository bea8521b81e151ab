/*
 * Runs the adapter through whole engine frames and checks what the player, the weapons and the
 * camera did. The fixture builds a main camera, a ground and a local player, then creates the
 * bridge before the adapter and runs one frame. Each test writes touch input to the bridge, steps,
 * and reads the result from the adapter, inventory, motor or parachute. Presses and look last for
 * one step, while the stick and the held flags carry over into later frames until a test writes
 * them again or calls ResetAll.
 */
#include "player/MobileGameplayAdapter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "backend/SquadLobbyState.h"
#include "engine/testing/EngineTest.h"
#include "player/MobileInputBridge.h"
#include "player/PlayerVitals.h"
#include "player/StarterThirdPersonRig.h"
#include "player/testing/TouchTestScene.h"
#include "presentation/characters/AimDownSightsController.h"

namespace Zor::Input {
namespace {

using engine::Vector2;
using engine::Vector3;

class MobileGameplayAdapterTest : public engine::testing::EngineTest {
 protected:
  // The third-person rig is disabled before the adapter is added, so the camera checks run without
  // it. The closing Step gives the adapter one frame with empty input before a test writes any.
  void SetUp() override {
    EngineTest::SetUp();
    camera = Testing::MakeMainCamera();
    Testing::MakeGround();
    player = Testing::MakeLocalPlayer();
    go = player->gameObject();
    go->GetComponent<Player::StarterThirdPersonRig>()->SetEnabled(false);
    bridge = engine::GameObject::Create("MobileInputBridge")->AddComponent<MobileInputBridge>().get();
    adapter = go->AddComponent<MobileGameplayAdapter>().get();
    inventory = go->GetComponent<Inventory::PlayerInventory>();
    motor = go->GetComponent<Player::ThirdPersonMotor>();
    Step();
  }
  // Looked up on every call, so after a weapon switch it returns the new weapon; a test that needs
  // the old one must keep the pointer.
  Combat::HitscanWeapon* Weapon() const { return inventory->ActiveWeapon(); }
  /// One frame with the bridge written as `write` does (during the frame's input, as the controls would).
  template <class F>
  void Frame(F&& write, float dt = 1.0f / 60.0f) {
    // The write comes before the step because Update reads the bridge inside it, and the end of
    // that same frame clears presses and look.
    write(*bridge);
    Step(dt);
  }
  void Frame(float dt = 1.0f / 60.0f) { Step(dt); }
  /// A plane flying 60 m up with the player aboard.
  BattleRoyale::DropPlaneController* Board() { return Testing::BoardPlane(player, 60.0f); }

  engine::Camera* camera = nullptr;
  BattleRoyale::MatchParticipant* player = nullptr;
  engine::GameObject* go = nullptr;
  MobileInputBridge* bridge = nullptr;
  MobileGameplayAdapter* adapter = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  Player::ThirdPersonMotor* motor = nullptr;
};

TEST_F(MobileGameplayAdapterTest, CreationTakesTheMainCameraAndAddsTheAimComponent) {
  EXPECT_NE(go->GetComponent<Presentation::AimDownSightsController>(), nullptr);
  EXPECT_EQ(adapter->cameraPivot.get(), camera->transform());
  EXPECT_EQ(motor->cameraTransform.get(), camera->transform());
  // Pitch 9 and yaw 0 are the fields' initial values, so creation and a frame without look must
  // leave the view unturned.
  EXPECT_FLOAT_EQ(adapter->CameraPitch(), 9.0f);
  EXPECT_FLOAT_EQ(adapter->CameraYaw(), 0.0f);
}

TEST_F(MobileGameplayAdapterTest, LookTurnsTheCameraWithinItsPitchLimits) {
  // At 0.16 degrees per look unit, 12 units turn the yaw by 1.92 degrees and 6 units take 0.96 off
  // the pitch, because positive look raises the view.
  Frame([](MobileInputBridge& b) { b.AddLook({12.0f, 6.0f}); });  // a drag of (100, 50) pixels at 0.12
  EXPECT_NEAR(adapter->CameraYaw(), 1.92f, 1e-4f);
  EXPECT_NEAR(adapter->CameraPitch(), 9.0f - 0.96f, 1e-4f) << "0.96 degrees upward";
  // 1000 units are 160 degrees, far past either limit from any allowed pitch, so both drags must
  // end exactly on the clamp.
  Frame([](MobileInputBridge& b) { b.AddLook({0.0f, -1000.0f}); });
  EXPECT_FLOAT_EQ(adapter->CameraPitch(), 65.0f);
  Frame([](MobileInputBridge& b) { b.AddLook({0.0f, 1000.0f}); });
  EXPECT_FLOAT_EQ(adapter->CameraPitch(), -35.0f);
}

TEST_F(MobileGameplayAdapterTest, FireWithTheGrenadeHeldCooksWithoutFiring) {
  inventory->AddThrowables(Combat::ThrowableKind::Frag, 1);
  const int ammo = Weapon()->AmmoInMagazine();
  Frame([](MobileInputBridge& b) {
    b.SetFire(true);
    b.SetThrow(true);
  });
  auto* grenades = go->GetComponent<Combat::ThrowableController>();
  EXPECT_TRUE(grenades->IsCooking());
  EXPECT_FALSE(Weapon()->IsTriggerHeld());
  EXPECT_EQ(Weapon()->AmmoInMagazine(), ammo);
  // Only the throw is written here. Fire is still held from the frame before, which is why the
  // trigger goes down as soon as the grenade no longer takes precedence.
  Frame([](MobileInputBridge& b) { b.SetThrow(false); });
  EXPECT_EQ(grenades->ReleaseSequence(), 1) << "the release throws";
  EXPECT_TRUE(Weapon()->IsTriggerHeld()) << "fire alone pulls the trigger";
}

TEST_F(MobileGameplayAdapterTest, HealStartsOnlyStandingStillAndStopsOnMovementOrCombat) {
  go->GetComponent<Player::PlayerVitals>()->ApplyDamage(60.0f);
  struct Case {
    const char* name;
    Vector2 move;
    bool fire;
    bool heals;
  };
  // The rows lie on both sides of the 0.1 stick threshold: 0.09 still counts as standing still,
  // 0.2 does not.
  const Case starts[] = {{"still", {0.0f, 0.0f}, false, true},
                         {"stick at 0.2", {0.0f, 0.2f}, false, false},
                         {"stick within 0.1", {0.09f, 0.0f}, false, true},
                         {"fire held", {0.0f, 0.0f}, true, false}};
  for (const Case& c : starts) {
    // Refilled for each row, so a refused heal cannot be the result of having run out of medkits.
    inventory->SetMedkitCount(2);
    Frame([&](MobileInputBridge& b) {
      b.SetMove(c.move);
      b.SetFire(c.fire);
      b.PressHeal();
    });
    EXPECT_EQ(inventory->IsHealing(), c.heals) << c.name;
    // A heal left running would make the next row's IsHealing true even if its own press were
    // refused.
    if (inventory->IsHealing()) inventory->CancelHealing();
    Frame([](MobileInputBridge& b) { b.ResetAll(); });
  }
  // During a heal: nothing asked goes on; the stick beyond 0.1 or a reload press cancels.
  const Case during[] = {{"nothing", {0.0f, 0.0f}, false, true},
                         {"stick at 0.2", {0.2f, 0.0f}, false, false},
                         {"fire", {0.0f, 0.0f}, true, false}};
  // Each row starts a heal in one frame and adds the stick or fire in the next. The three starts
  // share the two medkits set above, so a cancelled heal must not use one up.
  for (const Case& c : during) {
    Frame([](MobileInputBridge& b) { b.PressHeal(); });
    ASSERT_TRUE(inventory->IsHealing()) << c.name;
    Frame([&](MobileInputBridge& b) {
      b.SetMove(c.move);
      b.SetFire(c.fire);
    });
    EXPECT_EQ(inventory->IsHealing(), c.heals) << c.name;
    if (inventory->IsHealing()) inventory->CancelHealing();
    Frame([](MobileInputBridge& b) { b.ResetAll(); });
  }
  Frame([](MobileInputBridge& b) { b.PressHeal(); });
  Frame([](MobileInputBridge& b) { b.PressReload(); });
  EXPECT_FALSE(inventory->IsHealing()) << "a reload press cancels";
}

TEST_F(MobileGameplayAdapterTest, AFireModeAndASwitchInOneFrameCycleTheOldWeaponFirst) {
  // Held across the switch to show the order within a frame: if the switch came first, the new
  // weapon's mode would change and this one would keep its own.
  Combat::HitscanWeapon* before = Weapon();
  const Combat::WeaponFireMode mode = before->FireMode();
  Frame([](MobileInputBridge& b) {
    b.PressFireMode();
    b.PressSwitchWeapon();
  });
  EXPECT_NE(Weapon(), before);
  EXPECT_NE(before->FireMode(), mode);
}

TEST_F(MobileGameplayAdapterTest, KnockedDownOnlyCrawls) {
  engine::GameObject::Create(std::string(Lobby::SquadLobbyState::ObjectName))
      ->AddComponent<Lobby::SquadLobbyState>()
      ->SetSquad("sq-1", true);
  go->GetComponent<Player::PlayerVitals>()->ApplyDamage(500.0f);
  // Guards the rest of the test: the checks below mean something only if the damage ended in a
  // knock-down.
  ASSERT_TRUE(go->GetComponent<Player::PlayerKnockState>()->IsKnocked());
  const int ammo = Weapon()->AmmoInMagazine();
  const Vector3 from = go->transform()->position();
  // Presses are cleared at the end of each frame, so they are repeated in all 30 frames to show
  // that none of them gets through.
  for (int i = 0; i < 30; ++i) {
    Frame([](MobileInputBridge& b) {
      b.SetMove({0.0f, 1.0f});
      b.SetFire(true);
      b.PressJump();
      b.PressReload();
      b.PressCrouch();
    });
  }
  EXPECT_EQ(Weapon()->AmmoInMagazine(), ammo);
  EXPECT_FALSE(Weapon()->IsReloading());
  EXPECT_TRUE(motor->IsProne()) << "downed, not crouched";
  // 30 frames at 1/60 s are half a second, so the bounds of 0.1 and 0.5 m stand for an average
  // speed between 0.2 and 1 m/s.
  const float moved = (go->transform()->position() - from).magnitude();
  EXPECT_GT(moved, 0.1f) << "the stick still crawls";
  EXPECT_LT(moved, 0.5f);
}

TEST_F(MobileGameplayAdapterTest, AboardAJumpPressJumpsAndTheCameraFramesThePlane) {
  BattleRoyale::DropPlaneController* plane = Board();
  auto* seat = go->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* chute = go->GetComponent<BattleRoyale::ParachuteController>();
  ASSERT_TRUE(seat->IsAboard());
  // Fire stays held from here through the jump and the fall, until the ResetAll further down.
  Frame([](MobileInputBridge& b) { b.SetFire(true); });
  EXPECT_FALSE(Weapon()->IsTriggerHeld()) << "no combat aboard";
  EXPECT_LT((camera->transform()->position() - plane->transform()->TransformPoint({10.0f, 7.5f, -25.0f})).magnitude(),
            1e-3f)
      << "snapped at once to 10 m right, 7.5 m up and 25 m behind";
  // The camera aims at a point 5 m ahead of the plane's origin. A dot product above 0.9999 allows
  // less than one degree of error.
  const Vector3 lookAt = plane->transform()->position() + plane->transform()->forward() * 5.0f;
  EXPECT_GT(Vector3::Dot(camera->transform()->forward(), (lookAt - camera->transform()->position()).normalized()),
            0.9999f);

  Frame([](MobileInputBridge& b) { b.PressJump(); });
  ASSERT_TRUE(seat->HasJumped());
  ASSERT_TRUE(chute->IsActive());
  // The jump's frame already frames the fall, snapped: 3.8 m up and 8.2 m behind in the yaw-pitch frame.
  const Vector3 expected = go->transform()->position() +
                           engine::Quaternion::Euler(adapter->CameraPitch(), adapter->CameraYaw(), 0.0f) *
                               Vector3(0.0f, 3.8f, -8.2f);
  EXPECT_LT((camera->transform()->position() - expected).magnitude(), 1e-3f);

  Frame([](MobileInputBridge& b) {
    b.SetMove({1.0f, 0.0f});
    b.SetThrow(true);
  });
  EXPECT_EQ(chute->SteerInput(), Vector2(1.0f, 0.0f)) << "the stick steers the canopy";
  EXPECT_FALSE(go->GetComponent<Combat::ThrowableController>()->IsCooking());
  // The canopy may already be open by now, so the press is tried only while it is still closed.
  if (!chute->IsOpen()) {
    Frame([](MobileInputBridge& b) { b.PressJump(); });
    EXPECT_TRUE(chute->IsOpen()) << "a jump press opens a closed canopy";
  }
  // Lets go of the stick, throw and fire, so the rest of the fall is unsteered and the landing
  // frame has no held input that could move the player or change the framing.
  bridge->ResetAll();
  ASSERT_TRUE(RunUntil([&] { return !chute->IsActive(); }, 30.0));
  // The landing's frame snaps to the on-foot framing: the hip offset over the right shoulder, from the look point.
  float desired = 0.0f, resolved = 0.0f;
  // Asks for the resolved distance instead of assuming the full one, so the expected position
  // below also holds if something near the landing place shortens the segment.
  adapter->EvaluateCameraCollisionNow(desired, resolved);
  const Vector3 at = go->transform()->position();
  // The segment starts 1.52 m above the player's position, while the hip offset is measured from
  // the position itself. The direction therefore has to be taken from the look point to the hip
  // point.
  const Vector3 lookPoint = at + Vector3::up() * 1.52f;
  const Vector3 hip = at + engine::Quaternion::Euler(adapter->CameraPitch(), adapter->CameraYaw(), 0.0f) *
                               Vector3(0.72f, 1.96f, -2.78f);
  const Vector3 expectedOnFoot = lookPoint + (hip - lookPoint).normalized() * resolved;
  EXPECT_LT((camera->transform()->position() - expectedOnFoot).magnitude(), 1e-3f);
}

TEST_F(MobileGameplayAdapterTest, WallsPullTheCameraInButNoNearerThanItsMinimum) {
  // With a height equal to the look point's and no sideways part, the segment is level at yaw and
  // pitch 0 and exactly 3.1 m long. The initial pitch of 9 would tilt it, hence the view set next.
  adapter->followOffset = {0.0f, 1.52f, -3.1f};  // straight behind the look point, 3.1 m
  adapter->SetVisualReviewView(0.0f, 0.0f);
  struct Case {
    float hit;  // distance at which the 0.28 m sphere touches the wall
    float expected;
  };
  // The 0.18 m padding comes off the hit distance: 3.0 gives 2.82, while 1.2 gives 1.02, which the
  // minimum raises to 1.05.
  const Case cases[] = {{1.2f, 1.05f}, {3.0f, 2.82f}};
  for (const Case& c : cases) {
    // The wall's centre lies beyond the hit distance by the sphere's radius and half the wall's
    // 0.2 m thickness. For 1.2 it is at z -1.58 with its near face at -1.48, where the sphere
    // touches after 1.2 m.
    engine::BoxCollider* wall =
        Testing::MakeBox("Wall", {0.0f, 1.52f, -(c.hit + 0.28f + 0.1f)}, {6.0f, 6.0f, 0.2f});
    float desired = 0.0f, resolved = 0.0f;
    EXPECT_TRUE(adapter->EvaluateCameraCollisionNow(desired, resolved)) << c.hit;
    EXPECT_NEAR(desired, 3.1f, 1e-4f);
    EXPECT_NEAR(resolved, c.expected, 2e-3f) << c.hit;
    EXPECT_TRUE(adapter->CameraCollisionLimited());
    // Removed at once, so that neither the next row nor the open-space check after the loop meets
    // this wall.
    engine::DestroyImmediate(wall->gameObject());
  }
  float desired = 0.0f, resolved = 0.0f;
  EXPECT_FALSE(adapter->EvaluateCameraCollisionNow(desired, resolved));
  EXPECT_FLOAT_EQ(resolved, desired);

  adapter->cameraCollisionRadius = 0.0f;
  adapter->minimumCameraDistance = -3.0f;
  adapter->leanCameraOffset = 5.0f;
  adapter->cameraRecoilScale = 0.0f;
  EXPECT_FLOAT_EQ(adapter->CollisionRadius(), 0.05f);
  EXPECT_FLOAT_EQ(adapter->MinimumDistance(), 0.1f);
  EXPECT_FLOAT_EQ(adapter->LeanOffset(), 0.65f);
  EXPECT_FLOAT_EQ(adapter->RecoilScale(), 0.1f);
}

TEST_F(MobileGameplayAdapterTest, RecoilMovesTheCameraAgainAfterTheAdapterIsReEnabled) {
  // Fires one short press and returns how far the pitch fell, so a positive result means the view
  // rose. The trigger is released first to make the press a fresh one, and the pitch is read half
  // a second later.
  auto shoot = [&] {
    const float before = adapter->CameraPitch();
    Weapon()->SetTriggerState(false);
    Frame([](MobileInputBridge& b) { b.SetFire(true); });
    Frame([](MobileInputBridge& b) { b.SetFire(false); });
    RunFor(0.5);
    return before - adapter->CameraPitch();
  };
  const float hip = shoot();
  // 0.58 is the default cameraRecoilScale: a vertical recoil of 1 degree would raise the view by
  // 0.58.
  EXPECT_NEAR(hip, Weapon()->CurrentVerticalRecoil() * 0.58f, 0.05f);
  EXPECT_GT(hip, 0.0f);
  adapter->SetEnabled(false);
  Step();
  EXPECT_EQ(adapter->RecoilWeapon(), nullptr) << "disabling forgets the weapon";
  adapter->SetEnabled(true);
  Step();
  EXPECT_GT(shoot(), 0.0f) << "recoil returns after a re-enable";
}

TEST_F(MobileGameplayAdapterTest, ShoulderAndLean) {
  Frame([](MobileInputBridge& b) { b.PressShoulderSwap(); });
  EXPECT_FLOAT_EQ(adapter->ShoulderSide(), -1.0f);
  Frame([](MobileInputBridge& b) { b.PressShoulderSwap(); });
  EXPECT_FLOAT_EQ(adapter->ShoulderSide(), 1.0f);
  // A held flag survives the end of the frame, so one write lasts through the whole second. At a
  // blend speed of 11 per second that is ample time to reach full lean.
  bridge->SetLeanRight(true);
  RunFor(1.0);
  EXPECT_GT(adapter->Lean01(), 0.99f);
  bridge->SetLeanLeft(true);
  RunFor(1.0);
  EXPECT_LT(std::fabs(adapter->Lean01()), 0.01f) << "both leans cancel";
  // The left lean is still held, so letting go of the right one carries the blend from the centre
  // to full left.
  bridge->SetLeanRight(false);
  RunFor(1.0);
  EXPECT_LT(adapter->Lean01(), -0.99f);
}

}  // namespace
}  // namespace Zor::Input
