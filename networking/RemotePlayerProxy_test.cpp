/*
 * Feeds a proxy handmade snapshots, moves the engine clock and reads back its buffer, pose and
 * replicated state. A snapshot's arrival is the engine time at which Apply runs, so the steps
 * between calls shape the interpolation, while the send times passed in matter for ordering alone.
 * Poses are mostly read by sampling the buffer at a chosen time, which needs no frame; tests of
 * the motion itself run frames and look at the transform.
 */
#include "networking/RemotePlayerProxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/NetworkPlayerIdentity.h"

namespace Zor::Networking {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Each test starts with a proxy registered as "peer-1", with a body and a parachute as child
// objects.
class RemotePlayerProxyTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = engine::GameObject::Create("RemotePlayer");
    proxy = root->AddComponent<RemotePlayerProxy>().get();
    body = engine::GameObject::Create("Body");
    body->transform()->SetParent(root->transform(), false);
    parachute = engine::GameObject::Create("Parachute");
    parachute->transform()->SetParent(root->transform(), false);
    proxy->bodyVisual = body;
    proxy->parachuteVisual = parachute;
    // Follows the assignment of the visuals, because Initialize hides the parachute.
    proxy->Initialize("peer-1");
  }

  // Alive and at full health unless the test changes it, so that it does not eliminate the proxy
  // by accident. A velocity left at zero makes Apply estimate one from the arrivals.
  static NetworkPlayerSnapshot Snapshot(const Vector3& at, double sentAt, const Vector3& velocity = {}) {
    NetworkPlayerSnapshot s;
    s.playerId = "peer-1";
    s.position = at;
    s.velocity = velocity;
    s.alive = true;
    s.health = 100.0f;
    s.sentAt = sentAt;
    return s;
  }
  /// The buffered pose at a render time, and whether it was extrapolated.
  Vector3 PoseAt(double renderTime, bool* extrapolated = nullptr) {
    Vector3 position;
    Quaternion rotation;
    bool used = false;
    // On an empty buffer this would give the transform's own pose, and the result is not checked
    // here, so callers apply a snapshot first.
    proxy->TrySampleBufferedPose(renderTime, position, rotation, used);
    if (extrapolated) *extrapolated = used;
    return position;
  }
  // The clock Apply stamps arrivals with: read right after Apply, before any step, it equals that
  // snapshot's arrival time.
  static double Now() { return engine::Time::unscaledTimeAsDouble(); }

  engine::GameObject* root = nullptr;
  engine::GameObject* body = nullptr;
  engine::GameObject* parachute = nullptr;
  RemotePlayerProxy* proxy = nullptr;
};

TEST_F(RemotePlayerProxyTest, InitializeRegistersMarksTheIdentityAndHidesTheParachute) {
  RemotePlayerProxy* found = nullptr;
  ASSERT_TRUE(RemotePlayerProxy::TryFind("peer-1", found));
  EXPECT_EQ(found, proxy);
  auto* identity = root->GetComponent<NetworkPlayerIdentity>();
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->PlayerId(), "peer-1");
  EXPECT_FALSE(identity->IsLocalPlayer());
  EXPECT_FALSE(parachute->activeSelf());
  EXPECT_FALSE(RemotePlayerProxy::TryFind("someone-else", found));

  // A blank id is not registered; the proxy still works.
  auto* other = engine::GameObject::Create("Blank")->AddComponent<RemotePlayerProxy>().get();
  // Blanks alone count as no id.
  other->Initialize("  ");
  other->Apply(Snapshot({1, 0, 0}, 5.0));
  EXPECT_EQ(other->BufferedSnapshotCount(), 1);
  EXPECT_FALSE(RemotePlayerProxy::TryFind("  ", found));
}

TEST_F(RemotePlayerProxyTest, ASnapshotMoreThanATenthOfAMillisecondOlderChangesNothing) {
  // A send time of 0 or less is unstamped, and one unstamped side is enough to switch the order
  // check off, hence the last two rows.
  struct Case {
    const char* name;
    double newest;
    double incoming;
    bool applied;
  } cases[] = {
      {"0.2 ms older", 100.0, 100.0 - 0.0002, false},
      {"0.05 ms older", 100.0, 100.0 - 0.00005, true},
      {"incoming unstamped", 100.0, 0.0, true},
      {"newest unstamped", -1.0, 50.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the buffer, so that each row compares with its own first snapshot alone.
    proxy->Initialize("peer-1");
    proxy->Apply(Snapshot({0, 0, 0}, c.newest));
    Step(0.05f);
    NetworkPlayerSnapshot older = Snapshot({1, 0, 0}, c.incoming);
    // A health unlike the first snapshot's shows whether the state was copied, not just whether
    // the pose was buffered.
    older.health = 40.0f;
    proxy->Apply(older);
    EXPECT_EQ(proxy->BufferedSnapshotCount(), c.applied ? 2 : 1);
    EXPECT_FLOAT_EQ(proxy->Health(), c.applied ? 40.0f : 100.0f);
  }
}

TEST_F(RemotePlayerProxyTest, NineMetresSnapAndEightNinetyNineBlend) {
  root->transform()->SetPosition({0, 0, 0});
  proxy->Apply(Snapshot({0, 0, 0}, 1.0));
  Step(0.1f);
  // Just under the 9 m limit, so both snapshots stay in the buffer.
  proxy->Apply(Snapshot({8.99f, 0, 0}, 1.1));
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 2);
  EXPECT_LT(root->transform()->position().x, 1.0f) << "no snap";
  Step(0.1f);
  // 9 m from the newest snapshot at 8.99, which is what the limit is measured from, although the
  // transform is still behind it.
  NetworkPlayerSnapshot jump = Snapshot({17.99f, 0, 0}, 1.2);
  jump.rotation = Quaternion::Euler(0, 90, 0);
  proxy->Apply(jump);
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 1);
  EXPECT_EQ(root->transform()->position(), Vector3(17.99f, 0, 0));
  EXPECT_GT(Quaternion::Dot(root->transform()->rotation(), jump.rotation), 0.9999f);
  // An estimate from 9 m in 0.1 s would have been 90 m/s, stored as 55.
  EXPECT_EQ(proxy->LastEstimatedVelocity(), Vector3::zero()) << "no estimate across a teleport";
}

TEST_F(RemotePlayerProxyTest, AStillSnapshotGetsItsVelocityFromTheArrivalsAndTheCap) {
  // The middle row moves 1 cm in 4 ms, which would be 2.5 m/s, but so short an interval gives no
  // estimate. The last one moves 8 m, below the teleport distance, since a snap would leave
  // nothing to estimate from.
  struct Case {
    const char* name;
    float interval;
    float move;
    float expected;
  } cases[] = {
      {"1 m in 0.2 s", 0.2f, 1.0f, 5.0f},
      {"within 5 ms", 0.004f, 0.01f, 0.0f},
      {"80 m/s stored as 55", 0.1f, 8.0f, 55.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proxy->Initialize("peer-1");
    proxy->Apply(Snapshot({0, 0, 0}, 1.0));
    Step(c.interval);
    proxy->Apply(Snapshot({c.move, 0, 0}, 2.0));
    EXPECT_NEAR(proxy->LastEstimatedVelocity().x, c.expected, 1e-3f);
  }
}

TEST_F(RemotePlayerProxyTest, SamplingFollowsArrivalsAndExtrapolatesAtMostAFractionOfASecond) {
  proxy->Apply(Snapshot({0, 0, 0}, 1.0, {1, 0, 0}));
  const double first = Now();
  // One snapshot: its pose, never extrapolated.
  bool extrapolated = true;
  EXPECT_EQ(PoseAt(first + 5.0, &extrapolated), Vector3(0, 0, 0));
  EXPECT_FALSE(extrapolated);
  Step(0.1f);
  // The 10 m/s given here is the velocity that carries the pose on past this snapshot.
  proxy->Apply(Snapshot({1, 0, 0}, 1.1, {10, 0, 0}));
  const double second = Now();
  // Halfway between arrivals 0.1 s apart is halfway between 0 and 1 m; neither velocity bends the
  // path.
  EXPECT_NEAR(PoseAt(first + 0.05).x, 0.5f, 1e-4f);
  // 0.5 ms past the newest at 10 m/s adds 0.005 m, so the pose already moves on while the flag
  // stays off.
  EXPECT_EQ(PoseAt(second + 0.0005, &extrapolated), Vector3(1.005f, 0, 0));
  EXPECT_FALSE(extrapolated) << "1 ms or less is not extrapolating";
  // 1 m plus 0.1 s at 10 m/s.
  EXPECT_EQ(PoseAt(second + 0.1, &extrapolated), Vector3(2, 0, 0));
  EXPECT_TRUE(extrapolated);
  // 1 m plus 0.18 s at 10 m/s; the rest of the 5 s adds nothing.
  EXPECT_EQ(PoseAt(second + 5.0), Vector3(2.8f, 0, 0)) << "0.18 s at most, then still";
  EXPECT_FALSE(proxy->IsExtrapolating()) << "inspection leaves the proxy's flag";

  // A stalled stream: the per-frame target stops 0.18 s past the newest arrival.
  RunFor(1.0);
  EXPECT_TRUE(proxy->IsExtrapolating());
  EXPECT_EQ(proxy->LastRenderTarget(), Vector3(2.8f, 0, 0));
  // A second of frames is long enough for the exponential pull to close the gap to the standing
  // target.
  EXPECT_NEAR(root->transform()->position().x, 2.8f, 1e-3f);
}

TEST_F(RemotePlayerProxyTest, ArrivalsWithinATenthOfAMillisecondGiveTheLaterPose) {
  proxy->Apply(Snapshot({0, 0, 0}, 1.0));
  Step(0.1f);
  proxy->Apply(Snapshot({1, 0, 0}, 1.1));
  const double first = Now();
  // 0.05 ms, too short a span to interpolate over.
  Step(0.00005f);
  proxy->Apply(Snapshot({2, 0, 0}, 1.2));
  // Makes sure the clock did move, or the two arrivals would be equal and the case would test
  // something else.
  ASSERT_GT(Now(), first);
  // 0.02 ms into a 0.05 ms span: plain interpolation would give 1.4 m.
  const Vector3 pose = PoseAt(first + 0.00002);
  EXPECT_TRUE(std::isfinite(pose.x));
  EXPECT_EQ(pose, Vector3(2, 0, 0));
}

TEST_F(RemotePlayerProxyTest, TheTwentyFirstSnapshotOverwritesTheOldest) {
  double firstArrival = 0.0;
  for (int i = 0; i < 21; ++i) {
    // Steps of 0.1 m stay far below the teleport distance, which would empty the buffer.
    proxy->Apply(Snapshot({static_cast<float>(i) * 0.1f, 0, 0}, 1.0 + i * 0.1));
    // The ring holds 20, so the 21st push drops number 0 and number 1 becomes the oldest.
    if (i == 1) firstArrival = Now();
    Step(0.05f);
  }
  EXPECT_EQ(proxy->BufferedSnapshotCount(), RemotePlayerProxy::BufferCapacity);
  double oldest = 0.0;
  double latest = 0.0;
  ASSERT_TRUE(proxy->TryGetBufferedArrivalRange(oldest, latest));
  EXPECT_DOUBLE_EQ(oldest, firstArrival);
  // A render time before the oldest arrival gives the oldest pose, 0.1 m, with nothing
  // extrapolated backwards.
  EXPECT_NEAR(PoseAt(0.0).x, 0.1f, 1e-5f);
}

TEST_F(RemotePlayerProxyTest, TheTransformIsPulledTowardTheTargetNeverSetToIt) {
  root->transform()->SetPosition({0, 0, 0});
  proxy->Apply(Snapshot({0, 0, 0}, 1.0));
  Step(0.2f);
  // 4 m is below the teleport distance, so the transform has to be pulled there by frames.
  proxy->Apply(Snapshot({4, 0, 0}, 1.2));
  Step(0.1f);  // render time = the second arrival: target 4 m, pulled by 1 - e^(-22 x 0.1)
  // About 3.56 m of the 4 m.
  const float pulled = 4.0f * (1.0f - std::exp(-22.0f * 0.1f));
  EXPECT_EQ(proxy->LastRenderTarget(), Vector3(4, 0, 0));
  EXPECT_NEAR(root->transform()->position().x, pulled, 1e-3f);
  EXPECT_LT(root->transform()->position().x, 4.0f);
}

TEST_F(RemotePlayerProxyTest, StateIsCopiedAndClamped) {
  struct Case {
    int stance;
    int stored;
  } stances[] = {{5, 2}, {-1, 0}, {1, 1}};
  for (const auto& c : stances) {
    // Unstamped, so that the repeated snapshots all get past the order check.
    NetworkPlayerSnapshot s = Snapshot({0, 0, 0}, 0.0);
    s.stance = c.stance;
    proxy->Apply(s);
    EXPECT_EQ(proxy->Stance(), c.stored) << c.stance;
  }
  NetworkPlayerSnapshot s = Snapshot({0, 0, 0}, 0.0);
  s.health = 64.0f;
  s.armor = 30.0f;
  s.aiming = true;
  s.actionFlags = static_cast<int>(NetworkActionFlags::Reloading | NetworkActionFlags::Knocked);
  s.dropState = static_cast<int>(NetworkDropState::Parachute);
  proxy->Apply(s);
  EXPECT_FLOAT_EQ(proxy->Health(), 64.0f);
  EXPECT_FLOAT_EQ(proxy->Armor(), 30.0f);
  EXPECT_TRUE(proxy->IsAiming());
  EXPECT_TRUE(proxy->IsReloading());
  EXPECT_TRUE(proxy->IsKnocked());
  EXPECT_FALSE(proxy->IsHealing());
  EXPECT_FALSE(proxy->IsDriving());
  EXPECT_TRUE(parachute->activeSelf()) << "shown under an open canopy";
  // Any drop state but Parachute hides the canopy again, without a new Initialize.
  s.dropState = static_cast<int>(NetworkDropState::Freefall);
  proxy->Apply(s);
  EXPECT_FALSE(parachute->activeSelf());
}

TEST_F(RemotePlayerProxyTest, GroundedFollowsTheFlagWithExtendedStateElseTheDropState) {
  // The second row has the drop state Grounded and the fourth has the Grounded flag, yet both read
  // as airborne: ExtendedState alone decides which of the two is looked at.
  struct Case {
    int flags;
    int drop;
    bool grounded;
  } cases[] = {
      {static_cast<int>(NetworkActionFlags::ExtendedState | NetworkActionFlags::Grounded),
       static_cast<int>(NetworkDropState::Freefall), true},
      {static_cast<int>(NetworkActionFlags::ExtendedState), static_cast<int>(NetworkDropState::Grounded), false},
      {0, static_cast<int>(NetworkDropState::Grounded), true},
      {static_cast<int>(NetworkActionFlags::Grounded), static_cast<int>(NetworkDropState::AboardPlane), false},
  };
  for (const auto& c : cases) {
    proxy->SetActionFlags(c.flags);
    proxy->SetDropState(c.drop);
    EXPECT_EQ(proxy->IsGrounded(), c.grounded) << c.flags << " " << c.drop;
  }
}

TEST_F(RemotePlayerProxyTest, AnEliminatedProxyHidesAfterItsDelayAndNeverReturns) {
  proxy->Apply(Snapshot({0, 0, 0}, 1.0));
  NetworkPlayerSnapshot dead = Snapshot({0.5f, 0, 0}, 1.1);
  dead.alive = false;
  Step(0.1f);
  proxy->Apply(dead);
  EXPECT_FALSE(proxy->IsAlive());
  // The snapshot still carried a health of 100; elimination sets it to 0.
  EXPECT_FLOAT_EQ(proxy->Health(), 0.0f);
  EXPECT_TRUE(proxy->IsEliminationPresentationActive());
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 0);
  EXPECT_TRUE(body->activeSelf());
  // The delay is 1.55 s, so the object is still active at 1.5 s and gone at 1.6 s.
  RunFor(1.5);
  EXPECT_TRUE(root->activeSelf());
  RunFor(0.1);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(body->activeSelf());
  EXPECT_FALSE(proxy->IsEliminationPresentationActive());

  // Neither a live snapshot nor a second elimination brings it back.
  proxy->Apply(Snapshot({1, 0, 0}, 2.0));
  proxy->MarkEliminated();
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(proxy->IsAlive());
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 0);
  RemotePlayerProxy* found = nullptr;
  EXPECT_TRUE(RemotePlayerProxy::TryFind("peer-1", found)) << "the entry stays while the object exists";
}

TEST_F(RemotePlayerProxyTest, SeatingParentsToTheSeatAndUnseatingRestartsTheBuffer) {
  auto* seat = engine::GameObject::Create("Seat");
  seat->transform()->SetPosition({20, 1, 5});
  proxy->Apply(Snapshot({0, 0, 0}, 1.0));
  proxy->SetVehicleSeat(seat->transform(), true);
  EXPECT_TRUE(proxy->IsSeated());
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 0);
  EXPECT_EQ(root->transform()->parent(), seat->transform());
  EXPECT_EQ(root->transform()->position(), Vector3(20, 1, 5));
  // Seated: snapshots are buffered and applied, but the seat holds the transform.
  Step(0.1f);
  NetworkPlayerSnapshot s = Snapshot({3, 0, 0}, 1.1);
  s.actionFlags = static_cast<int>(NetworkActionFlags::Driving);
  proxy->Apply(s);
  // Without the seat these frames would pull the transform toward x = 3.
  RunFor(0.5);
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 1);
  EXPECT_TRUE(proxy->IsDriving());
  EXPECT_EQ(root->transform()->position(), Vector3(20, 1, 5));

  // Drops the snapshot gathered while seated, so the proxy is not pulled back to it.
  proxy->SetVehicleSeat(nullptr, false);
  EXPECT_FALSE(proxy->IsSeated());
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 0);
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_EQ(root->transform()->position(), Vector3(20, 1, 5)) << "the world pose is kept";
  EXPECT_EQ(proxy->LastRenderTarget(), Vector3(20, 1, 5));
  // Near the place where the seat was left, and 1 m from the next, so both stay buffered.
  proxy->Apply(Snapshot({21, 1, 5}, 1.2));
  Step(0.1f);
  proxy->Apply(Snapshot({22, 1, 5}, 1.3));
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 2);
}

TEST_F(RemotePlayerProxyTest, ANewerProxyKeepsTheIdWhenTheOlderIsDestroyed) {
  auto* newer = engine::GameObject::Create("Newer")->AddComponent<RemotePlayerProxy>().get();
  // Takes over the entry that the older proxy registered under the same id.
  newer->Initialize("peer-1");
  engine::Destroy(root);
  // The older proxy's clean-up runs with the entry already naming the newer one, and must leave it
  // alone.
  Step();
  RemotePlayerProxy* found = nullptr;
  ASSERT_TRUE(RemotePlayerProxy::TryFind("peer-1", found));
  EXPECT_EQ(found, newer);
  engine::Destroy(newer->gameObject());
  // Checked before any frame has run: the reference reads as empty at once, whether or not its
  // entry has been removed yet.
  EXPECT_FALSE(RemotePlayerProxy::TryFind("peer-1", found)) << "a destroyed proxy is not found";
  Step();
  EXPECT_FALSE(RemotePlayerProxy::TryFind("peer-1", found));
}

TEST_F(RemotePlayerProxyTest, ASnapshotWithANonFinitePoseChangesNothing) {
  proxy->Apply(Snapshot({1, 0, 0}, 1.0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One bad number each in the position, the velocity and, set below, the rotation. All carry a
  // newer send time, so the order check cannot be what refuses them.
  NetworkPlayerSnapshot bad[3] = {Snapshot({nan, 0, 0}, 2.0), Snapshot({2, 0, 0}, 2.0, {0, inf, 0}),
                                  Snapshot({2, 0, 0}, 2.0)};
  bad[2].rotation = Quaternion(0, 0, nan, 1);
  for (auto& s : bad) {
    // With low health and a death in each, a single snapshot that got through would show in the
    // checks below, as would one whose state was copied without its pose.
    s.health = 10.0f;
    s.alive = false;
    proxy->Apply(s);
  }
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 1);
  EXPECT_FLOAT_EQ(proxy->Health(), 100.0f);
  EXPECT_TRUE(proxy->IsAlive());
  // Frames have to run, because a bad pose in the buffer would reach the transform only through
  // Update.
  RunFor(0.5);
  EXPECT_TRUE(std::isfinite(root->transform()->position().x));
}

}  // namespace
}  // namespace Zor::Networking
