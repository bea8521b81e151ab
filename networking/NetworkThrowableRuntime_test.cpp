/*
 * Drives the grenade replication through a fake relay and a hand-raised controller event, then
 * checks what was sent and which replicas exist. The fixture builds a "Match" scene with a
 * signed-in user, a connected relay and a local player before it installs the runtime, so the
 * runtime's search can bind to all of them. Outgoing records are read from the relay's lists, and
 * incoming ones are raised on its events.
 */
#include "networking/NetworkThrowableRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/OnlineMatch.h"
#include "player/ThrowableController.h"
#include "player/ThrowableProjectile.h"

namespace Zor::Networking {
namespace {

using Combat::ThrowableKind;
using Combat::ThrowableProjectile;

class NetworkThrowableRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    // Install does nothing unless the active scene is named "Match", so this must come before it.
    engine::SceneManager::Boot("Match", {}, {});
    // The tests expect the signed-in id to be user-1, which is why the remote helpers below
    // default to user-2.
    testing::GoOnline();
    relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
    relay->connected = true;
    player = engine::GameObject::Create("Me");
    player->AddComponent<BattleRoyale::MatchParticipant>()->isLocalPlayer = true;
    controller = player->AddComponent<Combat::ThrowableController>().get();
    NetworkThrowableRuntime::Install();
    // The second call is deliberate: the first test checks that only one runtime exists
    // afterwards.
    NetworkThrowableRuntime::Install();
    runtime = engine::FindObjectOfType<NetworkThrowableRuntime>();
    Step();
  }
  // Raises the controller's event directly, so the fuse reaches the runtime exactly as given, and
  // returns a real projectile that the test can detonate.
  ThrowableProjectile* ThrowLocal(float fuse = 3.0f) {
    auto* grenade = ThrowableProjectile::Spawn(ThrowableKind::Frag, {0, 1, 0}, engine::Quaternion::identity(),
                                               {0, 5, 10}, fuse, player);
    controller->ProjectileThrown.Raise(grenade, ThrowableKind::Frag, engine::Vector3{0, 1, 0},
                                       engine::Vector3{0, 5, 10}, fuse);
    return grenade;
  }
  static NetworkThrowableEvent Throw(const char* id, int kind = 0, const char* player = "user-2",
                                     engine::Vector3 velocity = {0, 5, 10}, float fuse = 3.0f) {
    NetworkThrowableEvent e;
    e.playerId = player;
    e.throwableId = id;
    e.kind = kind;
    e.position = {20, 1, 20};
    e.velocity = velocity;
    e.fuseRemaining = fuse;
    return e;
  }
  static NetworkThrowableDetonateEvent Burst(const char* id, engine::Vector3 at, int kind = 0,
                                             const char* player = "user-2") {
    NetworkThrowableDetonateEvent e;
    e.playerId = player;
    e.throwableId = id;
    e.kind = kind;
    e.position = at;
    return e;
  }
  // Selects only projectiles that still wait for their thrower's detonation.
  static std::vector<ThrowableProjectile*> Replicas() {
    std::vector<ThrowableProjectile*> found;
    for (ThrowableProjectile* p : engine::FindObjectsOfType<ThrowableProjectile>())
      if (p->AwaitingAuthoritativeDetonation()) found.push_back(p);
    return found;
  }

  testing::FakeNetworkTransport* relay = nullptr;
  engine::GameObject* player = nullptr;
  Combat::ThrowableController* controller = nullptr;
  NetworkThrowableRuntime* runtime = nullptr;
};

TEST_F(NetworkThrowableRuntimeTest, ALocalThrowAndItsDetonationArePublishedUnderOneId) {
  EXPECT_EQ(engine::FindObjectsOfType<NetworkThrowableRuntime>().size(), 1u);
  ASSERT_TRUE(runtime->IsTransportBound());
  // Nine seconds lies above kMaxFuse, so the published fuse must come out as 4.5.
  ThrowableProjectile* grenade = ThrowLocal(9.0f);
  ASSERT_EQ(relay->throwables.size(), 1u);
  const NetworkThrowableEvent& sent = relay->throwables[0];
  EXPECT_EQ(sent.playerId, "user-1");
  ASSERT_EQ(sent.throwableId.size(), std::string("throw:user-1:").size() + 12);
  EXPECT_TRUE(sent.throwableId.starts_with("throw:user-1:"));
  EXPECT_EQ(sent.fuseRemaining, 4.5f);
  EXPECT_EQ(sent.velocity, (engine::Vector3{0, 5, 10}));
  grenade->Detonate();
  ASSERT_EQ(relay->detonations.size(), 1u);
  EXPECT_EQ(relay->detonations[0].throwableId, sent.throwableId);
  EXPECT_EQ(relay->detonations[0].kind, 0);
  ThrowLocal(0.0f);
  EXPECT_EQ(relay->throwables.back().fuseRemaining, 0.05f);
  EXPECT_NE(relay->throwables.back().throwableId, sent.throwableId);
}

TEST_F(NetworkThrowableRuntimeTest, AGrenadeThrownOfflineIsNeverPublishedNorItsDetonation) {
  // Only the connection at the moment of the throw differs from the normal case; by the detonation
  // the relay is back, yet no id was stored for this grenade.
  relay->connected = false;
  ThrowableProjectile* grenade = ThrowLocal();
  relay->connected = true;
  grenade->Detonate();
  EXPECT_TRUE(relay->throwables.empty());
  EXPECT_TRUE(relay->detonations.empty());
}

TEST_F(NetworkThrowableRuntimeTest, RemoteThrowsPlayAsReplicasAndFiltersDropTheRest) {
  struct Case {
    const char* name;
    NetworkThrowableEvent event;
    int replicas;  // count after the event
  };
  // The cases share one runtime and run in order, so each count is a running total: five dropped
  // events leave 0, t-1 makes 1, its repeat keeps 1 and t-2 makes 2. Moving a row changes the
  // expected numbers.
  const Case cases[] = {
      {"own throw", Throw("t-own", 0, "user-1"), 0},
      {"kind 3", Throw("t-3", 3), 0},
      {"kind -1", Throw("t-m1", -1), 0},
      {"blank id", Throw(" "), 0},
      {"blank player", Throw("t-b", 0, ""), 0},
      {"a frag", Throw("t-1", 0, "user-2", {0, 5, 10}, 9.0f), 1},
      {"the same id again", Throw("t-1", 1), 1},
      {"a smoke at rest", Throw("t-2", 1, "user-3", {0, 0, 0}, 0.0f), 2},
  };
  for (const Case& c : cases) {
    relay->ThrowableReceived.Raise(c.event);
    EXPECT_EQ(runtime->RemoteReplicaCount(), c.replicas) << c.name;
  }
  std::vector<ThrowableProjectile*> replicas = Replicas();
  ASSERT_EQ(replicas.size(), 2u);
  // The search order is not assumed; the kind tells the two replicas apart. The repeat of t-1
  // carried kind 1, so finding a frag here also shows that the first throw was kept.
  for (ThrowableProjectile* replica : replicas) {
    EXPECT_FALSE(replica->AppliesLocalDamage());
    if (replica->Kind() == ThrowableKind::Frag) {
      // No frame has run since the events were raised, so the fuse still holds its clamped start
      // value, 9 cut to 4.5.
      EXPECT_EQ(replica->FuseRemaining(), 4.5f);
    } else {
      EXPECT_EQ(replica->FuseRemaining(), 0.05f);
      // With zero velocity the runtime falls back to the forward direction, and a dot product near
      // 1 means the two directions agree.
      EXPECT_GT(engine::Vector3::Dot(replica->transform()->forward(), engine::Vector3::forward()), 0.999f);
    }
  }
  // Fuses run out; the replicas wait for their thrower's word.
  RunFor(6.0);
  // Six seconds is longer than the 4.5 second limit, so neither fuse can still be running.
  EXPECT_EQ(Replicas().size(), 2u);

  std::vector<engine::Vector3> bursts;
  for (ThrowableProjectile* replica : Replicas())
    replica->Detonated.Add([&](ThrowableProjectile*, engine::Vector3 at) { bursts.push_back(at); });
  // Kind 5 is rejected before the map is searched, so t-1 stays available for the valid detonation
  // that follows.
  relay->ThrowableDetonateReceived.Raise(Burst("t-1", {30, 0, 40}, 5));
  EXPECT_EQ(runtime->RemoteReplicaCount(), 2) << "a kind outside 0..2 is dropped";
  relay->ThrowableDetonateReceived.Raise(Burst("t-1", {30, 0, 40}));
  EXPECT_EQ(runtime->RemoteReplicaCount(), 1);
  // Both replicas report into this list, so a single entry shows that t-2 did not burst along with
  // t-1.
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0], (engine::Vector3{30, 0, 40})) << "at the thrower's point";
}

TEST_F(NetworkThrowableRuntimeTest, ADetonationWithoutAReplicaBurstsAtItsPointAtOnce) {
  // No frame runs between this event and the checks, so the replica must be spawned and burst
  // within the same call.
  relay->ThrowableDetonateReceived.Raise(Burst("never-seen", {7, 0, 8}, 2));
  engine::GameObject* burst = engine::GameObject::Find("FlashBurst");
  ASSERT_NE(burst, nullptr) << "a flash detonates at once";
  EXPECT_EQ(burst->transform()->position(), (engine::Vector3{7, 0, 8}));
  EXPECT_EQ(runtime->RemoteReplicaCount(), 0);
  // Kind 0 would leave a "FragBurst" object if the event were played.
  relay->ThrowableDetonateReceived.Raise(Burst("mine", {9, 0, 9}, 0, "user-1"));
  EXPECT_EQ(engine::GameObject::Find("FragBurst"), nullptr) << "own detonations are not replayed";
}

}  // namespace
}  // namespace Zor::Networking
