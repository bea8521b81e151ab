/*
 * Runs the listener end to end: real wss connections on the loopback address, two io threads and a
 * pool for admissions, with a fake directory behind the relay. Two kinds of time are in play: the
 * listener's ticker and the waits use wall time, while the relay reads a manual clock that the
 * tests advance. A test therefore waits until the relay has taken in what was sent, moves the
 * clock, then waits for a tick to act on it. The tests cover refused upgrades, snapshot delivery,
 * close codes and silent peers.
 */
#include "networking/relay/RelayListener.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/service/ManualClock.h"
#include "engine/testing/LoopbackTls.h"
#include "engine/testing/TestCertificates.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/testing/FakeRelayDirectory.h"
#include "networking/relay/testing/RelayTestPeer.h"

namespace Zor::Networking::Relay {
namespace {

using Testing::RelayTestPeer;

/// Polls `done` (wall time, bounded) while the relay's own timers run.
bool Eventually(const std::function<bool()>& done) {
  // The limit uses the steady clock because the manual one stands still while a test waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

/// The relay's listener over wss on 127.0.0.1 with the test CA, a fake directory and a manual clock.
class RelayListenerTest : public ::testing::Test {
 protected:
  RelayListenerTest()
      : clock(1'735'689'600'000), tls(engine::testing::MakeServerTlsContext(certs)), relay(directory, clock, {},
                                                                                          [this](const std::string& l) {
                                                                                            // The relay may log from an io or pool thread, so
                                                                                            // the list is guarded.
                                                                                            std::lock_guard lock(mutex);
                                                                                            logs.push_back(l);
                                                                                          }) {
    RelayListener::Options options;
    options.tls = &tls;
    listener = std::make_unique<RelayListener>(
        io, relay, options, [this](std::function<void()> work) { boost::asio::post(pool, std::move(work)); });
    // The port must be known before a peer can build its URL. Connections made before the io
    // threads run would just wait in the listen backlog.
    port = listener->Start();
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    // Tokens follow the pattern that Peer relies on: user "a" has "tok-a".
    for (const char* id : {"a", "b", "c"}) directory.AddUser(std::string("tok-") + id, id);
    directory.AddRoom({"m-1", "classic", {"a", "b", "c"}, clock.NowMs() + 3'600'000});
  }
  ~RelayListenerTest() override {
    // Order matters: Stop posts its closing work while the threads still run, then the guard is
    // released and the context stopped so that run() returns. Joining both the threads and the
    // pool before the members are destroyed ensures that no handler or admission uses a dead
    // object.
    listener->Stop();
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
    pool.join();
  }

  std::string Url(const std::string& query = "matchId=m-1&snapshotBatch=1&combatAuthority=1") const {
    return "wss://127.0.0.1:" + std::to_string(port) + "/ws?" + query;
  }
  std::unique_ptr<RelayTestPeer> Peer(const std::string& id, const std::string& query = "matchId=m-1&snapshotBatch=1") {
    return std::make_unique<RelayTestPeer>(Url(query), "tok-" + id, certs.caFile());
  }
  NetworkPlayerSnapshot Snapshot(const std::string& id) const {
    NetworkPlayerSnapshot s;
    s.playerId = id;
    s.matchId = "m-1";
    s.alive = true;
    return s;
  }

  // Declaration order is part of the setup: `tls` is made from `certs`, and `relay` uses the
  // directory, the clock and, through its log callback, `mutex` and `logs`, so all of them come
  // before it.
  engine::testing::TestCertificates certs;
  Backend::Service::ManualClock clock;
  boost::asio::ssl::context tls;
  Testing::FakeRelayDirectory directory;
  std::mutex mutex;
  std::vector<std::string> logs;
  MatchRelay relay;
  // Declared after `relay`, so it is destroyed first, and handlers still queued in it are
  // discarded while the relay they refer to exists.
  boost::asio::io_context io;
  // Keeps run() from returning whenever no handler happens to be pending.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  boost::asio::thread_pool pool{2};
  std::unique_ptr<RelayListener> listener;
  std::vector<std::thread> threads;
  int port = 0;
};

TEST_F(RelayListenerTest, RefusedUpgradesGetTheirStatusAndNoSocket) {
  struct Case {
    std::string query;
    std::string token;
    int status;
  };
  // A valid token for a user outside the room, which separates 403 (known but not a member) from
  // 401 (not recognised).
  directory.AddUser("tok-x", "x");
  // In order: accepted, no match id, empty token, unknown token, non-member, unknown match.
  const Case cases[] = {
      {"matchId=m-1", "tok-a", 101}, {"snapshotBatch=1", "tok-a", 400}, {"matchId=m-1", "", 401},
      {"matchId=m-1", "bogus", 401}, {"matchId=m-1", "tok-x", 403},     {"matchId=nope", "tok-a", 404},
  };
  for (const auto& c : cases) {
    RelayTestPeer peer(Url(c.query), c.token, certs.caFile());
    EXPECT_EQ(peer.status(), c.status) << c.query << " " << c.token << " " << peer.error();
  }
  // Token and match are both valid here, so the path alone causes the 404.
  RelayTestPeer wrongPath("wss://127.0.0.1:" + std::to_string(port) + "/other?matchId=m-1", "tok-a", certs.caFile());
  EXPECT_EQ(wrongPath.status(), 404);
  // Only the accepted one made a room.
  EXPECT_EQ(relay.RoomCount(), 1u);
}

TEST_F(RelayListenerTest, PeersTradeSnapshotsThroughTheRelayOverWss) {
  auto a = Peer("a");
  auto b = Peer("b");
  ASSERT_EQ(a->status(), 101) << a->error();
  ASSERT_EQ(b->status(), 101) << b->error();
  ASSERT_TRUE(a->WaitFor([](const auto& log) { return log.Count() >= 2; }));  // authority and world state
  EXPECT_EQ(a->received().Types()[0], "bot_authority");
  a->Send("snapshot", Snapshot("a"));
  // The snapshot has to be in before the clock moves; one arriving after the jump could wait for
  // time that never passes.
  ASSERT_TRUE(Eventually([&] { return relay.Room("m-1")->Counters().received() == 1; }));
  clock.AdvanceMs(100);  // the batch is due on the relay's clock
  ASSERT_TRUE(b->WaitFor([](const auto& log) { return !log.Snapshots().empty(); }));
  EXPECT_EQ(b->received().Snapshots()[0].playerId, "a");
  EXPECT_NE(std::find(b->received().Types().begin(), b->received().Types().end(), "snapshot_batch"),
            b->received().Types().end());
}

TEST_F(RelayListenerTest, OversizedBinaryAndBadTextMessagesClose) {
  struct Case {
    std::string text;
    bool binary;
    int code;
  };
  // The first text is one byte over the 12288 default limit. In the last, C3 opens a two-byte
  // UTF-8 sequence but 28 is no continuation byte.
  const Case cases[] = {
      {std::string(12289, 'x'), false, 1009},
      {"\x01\x02", true, 1003},
      {std::string("{\"type\":\"fire\",\"payload\":\"\xC3\x28\"}"), false, 1007},
  };
  for (const auto& c : cases) {
    auto a = Peer("a");
    ASSERT_EQ(a->status(), 101);
    if (c.binary)
      a->SendBinary(c.text);
    else
      a->SendText(c.text);
    EXPECT_EQ(a->WaitClosed(), c.code) << c.code;
  }
  // A message of exactly the limit is read (and, not being an envelope, counted as bad input).
  auto b = Peer("b");
  auto a = Peer("a");
  ASSERT_EQ(a->status(), 101);
  a->SendText(std::string(12288, 'x'));
  a->Send("snapshot", Snapshot("a"));
  // The room's counters span the reconnects: the binary message from the loop, the 12288-byte text
  // and the snapshot make 3. The oversized and the badly encoded messages close the socket without
  // being counted.
  ASSERT_TRUE(Eventually([&] { return relay.Room("m-1")->Counters().received() == 3; }));
  clock.AdvanceMs(100);
  EXPECT_TRUE(b->WaitFor([](const auto& log) { return !log.Snapshots().empty(); }));
  EXPECT_TRUE(a->open());
  const auto counters = relay.Room("m-1")->Counters();
  EXPECT_EQ(counters.dropped("binary"), 1);
  EXPECT_EQ(counters.dropped("unparsable"), 1);
}

TEST_F(RelayListenerTest, ADeadPeerIsPingedThenDroppedAndALiveOneAnswers) {
  auto a = Peer("a");
  auto b = Peer("b");
  ASSERT_TRUE(a->WaitFor([](const auto& log) { return log.Count() >= 2; }));
  ASSERT_TRUE(b->WaitFor([](const auto& log) { return log.Count() >= 2; }));
  b->Silence();
  // Five and a half seconds of silence on the relay's clock: both are pinged; a's socket answers.
  clock.AdvanceMs(5'500);
  const auto room = relay.Room("m-1");
  // Equality is exact because the clock stays put after the advance, so an answer is stamped with
  // that very time.
  ASSERT_TRUE(Eventually([&] { return room->HeardAtMs("a") == clock.NowMs(); }));
  EXPECT_GE(a->PingsReceived(), 1);
  EXPECT_EQ(b->PingsReceived(), 0);
  // Ten seconds after b was last heard it is dropped; a, heard five seconds ago, stays.
  clock.AdvanceMs(5'000);
  // b was last heard at the start, so its silence is now 5,500 + 5,000 = 10,500 ms; a answered at
  // 5,500, which leaves it at 5,000.
  ASSERT_TRUE(Eventually([&] { return room->Counters().dropped("silent") == 1; }));
  EXPECT_FALSE(room->HeardAtMs("b").has_value());
  EXPECT_TRUE(room->HeardAtMs("a").has_value());
  EXPECT_TRUE(a->open());
}

}  // namespace
}  // namespace Zor::Networking::Relay
