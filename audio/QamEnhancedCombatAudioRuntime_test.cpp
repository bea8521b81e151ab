/*
 * Boots the remote-shot pool through its start-up hook in a scene that holds one listener, feeds
 * it fire events and checks which shots sound. Shots go in directly through HandleRemoteFire or by
 * way of FireTransport, which plays the part of the relay. Results are read from three places: the
 * pool's own counter, the origins collected in `heard`, and the plays recorded by AudioMonitor.
 * Whether the clip is registered has to be settled before BootPool runs, so the missing-clip test
 * removes it first.
 */
#include "audio/QamEnhancedCombatAudioRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "backend/SupabaseSession.h"
#include "content/AudioContent.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkFireEvent.h"
#include "networking/testing/FakeNetworkTransport.h"

namespace Zor::Audio {
namespace {

using Pool = QamEnhancedCombatAudioRuntime;
using Networking::NetworkFireEvent;

/// A fake relay transport whose fire events the test raises as the relay would.
class FireTransport : public Networking::testing::FakeNetworkTransport {
  ZOR_COMPONENT(FireTransport)
 public:
  // Subscriptions land in an event the test can inspect, so its count shows how many pools are
  // listening.
  engine::EventToken AddFireReceived(Handler<NetworkFireEvent> handler) override {
    return remoteShots.Add(std::move(handler));
  }
  void RemoveFireReceived(engine::EventToken token) override { remoteShots.Remove(token); }
  // Raise runs the handlers before it returns, so a test can check the played sources right after
  // this call with no frame in between.
  void Fire(const std::string& playerId, const engine::Vector3& origin) {
    NetworkFireEvent fire;
    fire.playerId = playerId;
    fire.origin = origin;
    remoteShots.Raise(fire);
  }
  engine::Event<const NetworkFireEvent&> remoteShots;
};

NetworkFireEvent Shot(const std::string& playerId, const engine::Vector3& origin) {
  NetworkFireEvent fire;
  fire.playerId = playerId;
  fire.origin = origin;
  return fire;
}

class QamEnhancedCombatAudioRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Content::RegisterAudioContent();
    // The listener stays at the origin, so a shot's distance is the length of its origin vector:
    // {0, 0, 139} lies 139 m away.
    engine::SceneManager::RegisterScene(
        "Match", [] { engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>(); });
    QamEnhancedCombatAudioRuntime::RemoteLoudSoundHeard().Add([this](engine::Vector3 at) { heard.push_back(at); });
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  Pool& BootPool() {
    engine::SceneManager::Boot("Match", {}, {{"pool", &Pool::Bootstrap}});
    RunFor(0.1);  // the listener is looked up on the first frame
    return *Pool::Instance();
  }
  /// Which pooled source each played remote shot used, in order.
  static std::vector<int> EntriesUsed(const Pool& pool) {
    std::vector<int> used;
    for (const auto& r : engine::AudioMonitor::PlayedClip("qam_rifle_shot")) {
      // Sources are matched by address; a play from a source outside the pool adds nothing, so the
      // result can be shorter than the list of records.
      for (int i = 0; i < pool.PoolSize(); ++i) {
        if (r.source.get() == pool.PoolEntry(i)) used.push_back(i);
      }
    }
    return used;
  }
  std::vector<engine::Vector3> heard;
};

TEST_F(QamEnhancedCombatAudioRuntimeTest, BuildsEightPositionalSourcesOnAPersistentObject) {
  Pool& pool = BootPool();
  EXPECT_TRUE(pool.gameObject()->isPersistent());
  EXPECT_EQ(pool.gameObject()->name(), "QAM_EnhancedCombatAudio");
  EXPECT_TRUE(pool.HasAuthoredShotClip());
  EXPECT_EQ(pool.PoolSize(), 8);
  EXPECT_TRUE(pool.HasSpatialPool());
  for (int i = 0; i < 8; ++i) {
    const engine::AudioSource* s = pool.PoolEntry(i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject()->name(), "RemoteShot3D_" + std::to_string(i));
    EXPECT_FALSE(s->playOnAwake());
    EXPECT_FALSE(s->loop());
    EXPECT_EQ(s->rolloffMode(), engine::AudioRolloffMode::Logarithmic);
    EXPECT_FLOAT_EQ(s->minDistance(), 3.5f);
    EXPECT_FLOAT_EQ(s->maxDistance(), 140.0f);
    EXPECT_FLOAT_EQ(s->dopplerLevel(), 0.08f);
    EXPECT_EQ(s->priority(), 155);
  }
  // Running the hook again while an instance exists must leave a single pool.
  Pool::Bootstrap();
  EXPECT_EQ(engine::FindObjectsOfType<Pool>().size(), 1u);
}

TEST_F(QamEnhancedCombatAudioRuntimeTest, GatesDropShotsWithoutMovingThePool) {
  Pool& pool = BootPool();
  struct Case {
    const char* what;
    NetworkFireEvent fire;
    bool plays;
  };
  // Comparisons with NaN are false, so a test of the form "distance > 140" would let such a shot
  // through; the origin needs a finite check of its own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"139 m away", Shot("bot:001", {0, 0, 139}), true},   {"141 m away", Shot("bot:001", {0, 0, 141}), false},
      {"our own shot", Shot("user-1", {0, 0, 10}), false},  {"another player", Shot("user-2", {0, 0, 10}), true},
      {"no position", Shot("user-2", {nan, 0, 10}), false}, {"infinitely far", Shot("user-2", {0, -inf, 10}), false},
      {"an empty shooter id", Shot("", {5, 0, 0}), true},
  };
  // The session is saved after the pool has booted, so the own-shot gate has to use the id current
  // at the time of the shot, not one remembered from start-up.
  Backend::SupabaseSession::Save("token", "refresh", "user-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both counts are read afresh for each case because they run on through the whole table.
    const int index = pool.PoolIndex();
    const std::size_t events = heard.size();
    pool.HandleRemoteFire(c.fire);
    EXPECT_EQ(pool.PoolIndex(), index + (c.plays ? 1 : 0));
    EXPECT_EQ(heard.size(), events + (c.plays ? 1 : 0));
    if (c.plays) EXPECT_EQ(heard.back(), c.fire.origin);
  }
  // Signed out, our id is blank: every shooter passes that gate.
  Backend::SupabaseSession::Save("", "", "");
  pool.HandleRemoteFire(Shot("user-1", {0, 0, 10}));
  // Three table cases played (139 m, user-2 and the empty id), and the signed-out shot makes four.
  EXPECT_EQ(pool.PoolIndex(), 4);

  // Effects off: nothing plays and the cue hears nothing.
  engine::PlayerPrefs::SetInt("zor_sfx", 0);
  pool.HandleRemoteFire(Shot("user-2", {0, 0, 10}));
  // The counter stays at 4 because a dropped shot must not use up a turn in the rotation.
  EXPECT_EQ(pool.PoolIndex(), 4);
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(engine::AudioMonitor::PlayedClip("qam_rifle_shot").size(), 4u);
}

TEST_F(QamEnhancedCombatAudioRuntimeTest, ShotsRotateThroughTheEightSourcesInStrictOrder) {
  Pool& pool = BootPool();
  // Ten shots on eight sources wrap once: shots 8 and 9 fall on entries 0 and 1. The x coordinate
  // carries the shot number, so a source's position tells which shot it played last.
  for (int i = 0; i < 10; ++i) pool.HandleRemoteFire(Shot("bot:00" + std::to_string(i), {1.0f * i, 0, 20}));
  EXPECT_EQ(EntriesUsed(pool), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
  EXPECT_EQ(heard.size(), 10u);
  for (const auto& r : engine::AudioMonitor::PlayedClip("qam_rifle_shot")) {
    EXPECT_FLOAT_EQ(r.volume, 0.82f);
    // Pitch is checked as a range, so the test holds for whichever value inside it a shot gets.
    EXPECT_GE(r.pitch, 0.985f);
    EXPECT_LE(r.pitch, 1.018f);
    EXPECT_FLOAT_EQ(r.spatialBlend, 1.0f);
  }
  EXPECT_EQ(pool.PoolEntry(1)->transform()->position(), engine::Vector3(9, 0, 20)) << "moved to the latest shot";
  EXPECT_EQ(pool.PoolEntry(2)->transform()->position(), engine::Vector3(2, 0, 20)) << "keeps its last shot";
}

TEST_F(QamEnhancedCombatAudioRuntimeTest, FindsTheTransportAfterItAppearsAndLetsItGo) {
  Pool& pool = BootPool();
  auto* placed = engine::GameObject::Create("PlacedCopy")->AddComponent<Pool>().get();  // stays idle
  // 0.7 s is just over the 0.65 s look-up interval, so this wait covers a look-up that finds no
  // transport.
  RunFor(0.7);
  auto* transport = engine::GameObject::Create("Relay")->AddComponent<FireTransport>().get();
  RunFor(0.7);  // found at the next look-up
  EXPECT_EQ(transport->remoteShots.count(), 1u) << "only the hook's copy subscribes";
  transport->Fire("bot:003", {0, 0, 30});
  EXPECT_EQ(EntriesUsed(pool).size(), 1u);
  EXPECT_EQ(placed->PoolIndex(), 0);

  engine::Destroy(transport->gameObject());
  // Gives the pool a look-up with the old transport gone before a new one appears.
  RunFor(0.7);
  auto* next = engine::GameObject::Create("NextRelay")->AddComponent<FireTransport>().get();
  RunFor(0.7);
  next->Fire("bot:004", {0, 0, 30});
  EXPECT_EQ(EntriesUsed(pool).size(), 2u);
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(QamEnhancedCombatAudioRuntimeTest, TheMixHearsANearShotLoudAndAFarOneFaint) {
  engine::AudioMixer::Enable();
  Pool& pool = BootPool();
  const auto loudness = [&](float distance) {
    pool.HandleRemoteFire(Shot("bot:001", {0, 0, distance}));
    // The step and the measured window are both 0.1 s, so the level is that of the shot's opening.
    Step(0.1f);
    return engine::AudioMixer::Rms(engine::AudioMixer::Recent(0.1f));
  };
  const float near = loudness(3.5f);
  // Moves the near shot's opening out of the window measured next.
  RunFor(1.0);
  const float far = loudness(139.0f);
  EXPECT_GT(near, 0.1f);
  // Logarithmic rolloff falls as minimum distance over distance: full level at 3.5 m and 3.5 /
  // 139, about 0.025, at 139 m.
  EXPECT_NEAR(far / near, 3.5f / 139.0f, 0.01f);
}

TEST_F(QamEnhancedCombatAudioRuntimeTest, AMissingClipLogsOnceAndNothingIsHeard) {
  engine::Resources::Unregister("Audio/qam_rifle_shot");
  Pool& pool = BootPool();
  EXPECT_EQ(log().CountContaining("QAM authored remote-shot audio is missing: Audio/qam_rifle_shot"), 1);
  EXPECT_FALSE(pool.HasAuthoredShotClip());
  // The sources are built even without a clip; it is the gate in HandleRemoteFire that keeps the
  // shot silent.
  EXPECT_TRUE(pool.HasSpatialPool());
  pool.HandleRemoteFire(Shot("bot:001", {0, 0, 10}));
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(pool.PoolIndex(), 0);
}

}  // namespace
}  // namespace Zor::Audio
