/*
 * Exercises the controller on a player in a small scene with a camera and ground, both through
 * direct calls and through simulated keys. The fixture records each ProjectileThrown event with
 * the game time and the stock seen inside the handler, and the tests compare those records with
 * the tuning values after stepping frames. Each test adds the stock it needs itself.
 */
#include "player/ThrowableController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "player/testing/TouchTestScene.h"

namespace Zor::Combat {
namespace {

using engine::Vector3;

class ThrowableControllerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    camera = Testing::MakeMainCamera({0.0f, 2.0f, -3.0f});
    Testing::MakeGround();
    player = Testing::MakeLocalPlayer();
    controller = player->GetComponent<ThrowableController>();
    inventory = player->GetComponent<Inventory::PlayerInventory>();
    ASSERT_NE(controller, nullptr);
    // The stock is read inside the handler, which is what lets a test prove that the grenade was
    // consumed before the event. The name is copied because the projectile destroys itself when it
    // detonates, and a test may run past that moment.
    controller->ProjectileThrown.Add([this](ThrowableProjectile* p, ThrowableKind kind, Vector3 at, Vector3 v,
                                            float fuse) {
      throws.push_back({p, p ? p->gameObject()->name() : "", kind, at, v, fuse, engine::Time::time(),
                        inventory->GetThrowableCount(kind)});
    });
    Step();
  }
  struct Throw {
    ThrowableProjectile* projectile;
    std::string name;
    ThrowableKind kind;
    Vector3 at, velocity;
    float fuse;
    float time;
    int stockAfter;
  };

  engine::Camera* camera = nullptr;
  BattleRoyale::MatchParticipant* player = nullptr;
  ThrowableController* controller = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  std::vector<Throw> throws;
};

TEST_F(ThrowableControllerTest, ReleaseThrowsWithTheFuseLeftAndAGrenadeLeftInHandDropsAt394) {
  inventory->AddThrowables(ThrowableKind::Frag, 2);
  const float start = engine::Time::time();
  controller->SetHeld(true);
  EXPECT_TRUE(controller->IsCooking());
  ASSERT_NE(controller->Arc(), nullptr);
  EXPECT_TRUE(controller->Arc()->enabled()) << "the arc shows while cooking";
  // A hundred frames of 0.01 s; the tolerance of 0.011 below allows the cook to be one frame
  // longer or shorter.
  RunFor(1.0, 0.01f);
  controller->SetHeld(false);
  ASSERT_EQ(throws.size(), 1u);
  EXPECT_NEAR(throws[0].fuse, 3.0f, 0.011f) << "4 s fuse less 1 s of cooking";
  EXPECT_EQ(throws[0].name, "Throwable_Frag");
  EXPECT_EQ(throws[0].stockAfter, 1) << "consumed before the event";
  const Vector3 forward = camera->transform()->forward();
  EXPECT_LT((throws[0].velocity - (forward * 17.0f + Vector3::up() * 2.6f)).magnitude(), 1e-4f);
  EXPECT_LT((throws[0].at - (player->transform()->position() + Vector3::up() * 1.35f + forward * 0.55f)).magnitude(),
            1e-4f);
  EXPECT_FALSE(controller->IsCooking());
  EXPECT_FALSE(controller->Arc()->enabled());
  EXPECT_EQ(controller->ReleaseSequence(), 1);

  // Held on: dropped in hand 0.06 s before the fuse ends, with a 0.05 s fuse straight up at 0.25 m/s.
  controller->SetHeld(true);
  const float cookStart = engine::Time::time();
  // The cap of 500 frames is 5 s, beyond the 3.94 s needed, so a grenade that never drops fails
  // the test instead of hanging it. Calling SetHeld(true) each frame imitates a control polled per
  // frame and must not restart the cook. The loop ends right after the drop, before another call
  // could set `held` again.
  for (int i = 0; i < 500 && throws.size() < 2; ++i) {
    controller->SetHeld(true);
    Step(0.01f);
  }
  ASSERT_EQ(throws.size(), 2u);
  // The drop is due at 4 - 0.06 = 3.94 s and can come at most one 0.01 s frame later; 1e-3 absorbs
  // rounding.
  EXPECT_GE(throws[1].time - cookStart, 3.94f - 1e-3f);
  EXPECT_LT(throws[1].time - cookStart, 3.95f + 1e-3f);
  EXPECT_FLOAT_EQ(throws[1].fuse, 0.05f);
  EXPECT_EQ(throws[1].velocity, Vector3(0.0f, 0.25f, 0.0f));
  EXPECT_FALSE(controller->IsHeld()) << "a control still held cooks the next grenade on the next frame";
  // Both frags are spent by now, so this press sets `held` but starts no cook.
  controller->SetHeld(true);
  EXPECT_FALSE(controller->IsCooking()) << "no stock left";
  (void)start;
}

TEST_F(ThrowableControllerTest, CyclingStopsAtTheFirstKindInStock) {
  struct Case {
    int frag, smoke, flash;
    ThrowableKind from, expected;
  };
  // The second row walks the whole round and comes back to Frag. The fourth goes from Smoke past
  // the empty Flash to Frag, and the fifth from Flash past the empty Frag to Smoke, so the wrap is
  // covered with and without a skip.
  const Case cases[] = {
      {0, 0, 2, ThrowableKind::Frag, ThrowableKind::Flash},
      {0, 0, 0, ThrowableKind::Frag, ThrowableKind::Frag},
      {1, 1, 0, ThrowableKind::Frag, ThrowableKind::Smoke},
      {1, 0, 0, ThrowableKind::Smoke, ThrowableKind::Frag},
      {0, 1, 0, ThrowableKind::Flash, ThrowableKind::Smoke},
  };
  for (const Case& c : cases) {
    // Each kind is drained until consuming fails, since stock left from the previous row would
    // change where the cycle stops.
    while (inventory->TryConsumeThrowable(ThrowableKind::Frag)) {
    }
    while (inventory->TryConsumeThrowable(ThrowableKind::Smoke)) {
    }
    while (inventory->TryConsumeThrowable(ThrowableKind::Flash)) {
    }
    inventory->AddThrowables(ThrowableKind::Frag, c.frag);
    inventory->AddThrowables(ThrowableKind::Smoke, c.smoke);
    inventory->AddThrowables(ThrowableKind::Flash, c.flash);
    controller->selectedKind = c.from;
    EXPECT_EQ(controller->CycleKind(), c.expected) << c.frag << c.smoke << c.flash;
  }
  controller->inventory = nullptr;
  controller->selectedKind = ThrowableKind::Frag;
  EXPECT_EQ(controller->CycleKind(), ThrowableKind::Smoke) << "without an inventory: one step";
}

TEST_F(ThrowableControllerTest, NoStockNoCookAndANewPressIsNeededAfterAPickup) {
  controller->SetHeld(true);
  EXPECT_FALSE(controller->IsCooking());
  EXPECT_FALSE(controller->Arc()->enabled());
  inventory->AddThrowables(ThrowableKind::Frag, 1);
  // `held` is already true from the first press, so this call changes nothing even though there is
  // stock now. The release below throws nothing, as no cook is running, but it makes the next
  // press count.
  controller->SetHeld(true);
  Step();
  EXPECT_FALSE(controller->IsCooking()) << "the control stays held; nothing starts";
  controller->SetHeld(false);
  EXPECT_TRUE(throws.empty());
  controller->SetHeld(true);
  EXPECT_TRUE(controller->IsCooking());
  controller->CancelCook();
  EXPECT_FALSE(controller->IsCooking());
  EXPECT_EQ(inventory->FragGrenades(), 1) << "a cancelled cook consumes nothing";
}

TEST_F(ThrowableControllerTest, KeysCycleAndHold) {
  inventory->AddThrowables(ThrowableKind::Smoke, 1);
  // Keys are read in Update, so each press or release takes effect only with the Step after it.
  engine::Input::PressKey(engine::KeyCode::Q);
  Step();
  engine::Input::ReleaseKey(engine::KeyCode::Q);
  EXPECT_EQ(controller->SelectedKind(), ThrowableKind::Smoke);
  engine::Input::PressKey(engine::KeyCode::G);
  Step();
  EXPECT_TRUE(controller->IsCooking());
  RunFor(0.5);
  engine::Input::ReleaseKey(engine::KeyCode::G);
  Step();
  ASSERT_EQ(throws.size(), 1u);
  EXPECT_EQ(throws[0].kind, ThrowableKind::Smoke);
  EXPECT_EQ(throws[0].name, "Throwable_Smoke");
  // Half a second of the 2.5 s smoke fuse is used up; the tolerance covers the frames around the
  // key edges.
  EXPECT_NEAR(throws[0].fuse, 2.0f, 0.02f);
}

TEST_F(ThrowableControllerTest, TheArcStopsAtWhatItHitsAndTuningIsClamped) {
  inventory->AddThrowables(ThrowableKind::Frag, 1);
  // Throw straight ahead at a wall 3 m in front of the spawn point.
  camera->transform()->SetPositionAndRotation({0.0f, 1.5f, -1.0f}, engine::Quaternion::identity());
  // The box is 0.2 deep around z = 3.6, so its near face is at 3.5. From z = 0.55 at 17 m/s a step
  // of 0.09 s covers 1.53 m, giving 2.08 and then 3.61: the second segment hits, and points 1 to
  // 21 land on the face while point 0 stays at the spawn position.
  Testing::MakeBox("Wall", {0.0f, 2.0f, 3.6f}, {6.0f, 6.0f, 0.2f});
  controller->SetHeld(true);
  Step();
  engine::LineRenderer* arc = controller->Arc();
  ASSERT_EQ(arc->positionCount(), ThrowableController::kArcPoints);
  EXPECT_LT((arc->GetPosition(0) - Vector3(0.0f, 1.35f, 0.55f)).magnitude(), 1e-4f);
  EXPECT_NEAR(arc->GetPosition(21).z, 3.5f, 1e-3f) << "the last points sit on the wall's face";
  EXPECT_EQ(arc->GetPosition(21), arc->GetPosition(20));

  // Values below the floor are raised to it (0 to 1, -5 to 0, 0.1 to 0.5), whereas NaN takes the
  // default of 2.2 rather than the floor. The untouched smoke fuse shows that the kinds are
  // handled separately.
  controller->throwSpeed = 0.0f;
  controller->upwardBoost = -5.0f;
  controller->fragFuse = 0.1f;
  controller->flashFuse = std::nanf("");
  EXPECT_FLOAT_EQ(controller->ThrowSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(controller->UpwardBoost(), 0.0f);
  EXPECT_FLOAT_EQ(controller->FuseFor(ThrowableKind::Frag), 0.5f);
  EXPECT_FLOAT_EQ(controller->FuseFor(ThrowableKind::Flash), 2.2f);
  EXPECT_FLOAT_EQ(controller->FuseFor(ThrowableKind::Smoke), 2.5f);
}

}  // namespace
}  // namespace Zor::Combat
