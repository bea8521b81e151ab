#pragma once
// RelayWalkFixture: the frame loop of tests that run one client against the game API and the match relay on 127.0.0.1
// with two RelayTestPeers that walk scripted paths: one manual clock (which the engine's UTC clock follows frame by
// frame), the peers' snapshots sent as the frame's time comes and waited for until the relay took them, the relay's
// timers ticked, and the client's flushed batch waited for (bounded). A test's SetUp makes the harness, the room and
// the connected client (`transport`, `session`, `local`, `manager`, `zone`) and then calls JoinPeers (a peer that is
// to lead the room joins with JoinPeer before the client connects).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSessionManager.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/relay/RelaySettings.h"
#include "networking/relay/testing/RelayTestHarness.h"
#include "networking/relay/testing/RelayTestPeer.h"

namespace Zor::Networking::testing {

class RelayWalkFixture : public engine::testing::EngineTest {
 protected:
  using MatchManager = BattleRoyale::MatchManager;
  using RelayTestPeer = Relay::Testing::RelayTestPeer;
  static constexpr float kDt = 1.0f / 60.0f;
  static constexpr int kPeers = 2;
  static constexpr float kWalkSpeed = 3.5f;

  /// The next peer joins the room (it walks once JoinPeers has run).
  void JoinPeer() {
    peers.push_back(harness->Join(room.players[peers.size() + 1], room.id));
    ASSERT_EQ(peers.back()->status(), 101) << peers.back()->error();
  }
  /// The peers not yet in the room join and all start walking; the client's next batch is due one flush from now.
  void JoinPeers() {
    clientNextFlushMs = harness->clock().NowMs() + Relay::RelaySettings{}.snapshotFlushMs;
    while (static_cast<int>(peers.size()) < kPeers) {
      JoinPeer();
      if (::testing::Test::HasFatalFailure()) return;
    }
    walkFrom = NowMs();
    nextSendMs.assign(kPeers, static_cast<double>(walkFrom));
  }

  void TearDown() override {
    peers.clear();
    EngineTest::TearDown();
    harness.reset();
    engine::Resources::Clear();
  }

  std::int64_t NowMs() const { return harness->clock().NowMs(); }
  const std::string& PeerId(int peer) const { return room.players[static_cast<std::size_t>(peer + 1)].userId; }
  /// Peer `peer`'s scripted walk: along +x at 3.5 m/s, 4 m apart on z.
  engine::Vector3 WalkAt(int peer, double ms) const {
    return {10.0f + kWalkSpeed * static_cast<float>((ms - static_cast<double>(walkFrom)) / 1000.0), 0.5f,
            4.0f * static_cast<float>(peer + 1)};
  }
  /// Zero-length frames (the clocks stand still) until `done` holds, waiting for the relay's threads (bounded).
  bool Settle(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Step(0.0f);
      std::this_thread::yield();
    }
    return true;
  }

  /// One frame of the client, then the peers' snapshots due by its end (sent while the relay's clock still stands
  /// at the frame's start, and waited for until the relay took them), then the relay's clock moves to the frame's end
  /// and its timers run; when that flushed the client's batch, zero-length frames until the client has taken it.
  void Frame() {
    Step(kDt);
    const auto now = static_cast<std::int64_t>(std::llround(engine::Time::utcNow() * 1000.0));
    const auto before = NowMs();
    const auto relayRoom = harness->relay().Room(room.id);
    ASSERT_NE(relayRoom, nullptr);
    const std::int64_t receivedBefore = relayRoom->Counters().received();
    int sentNow = 0;
    for (int p = 0; p < kPeers; ++p) {
      if (!walking[p]) continue;
      while (nextSendMs[static_cast<std::size_t>(p)] <= static_cast<double>(now)) {
        const double at = nextSendMs[static_cast<std::size_t>(p)];
        NetworkPlayerSnapshot s;
        s.playerId = PeerId(p);
        s.matchId = room.id;
        s.position = WalkAt(p, at);
        s.velocity = {kWalkSpeed, 0.0f, 0.0f};
        s.rotation = engine::Quaternion::LookRotation({1.0f, 0.0f, 0.0f});
        s.actionFlags = static_cast<int>(NetworkActionFlags::ExtendedState | NetworkActionFlags::Grounded);
        s.health = 100.0f;
        s.alive = alive[p];
        s.sentAt = at / 1000.0;
        peers[static_cast<std::size_t>(p)]->Send("snapshot", s);
        ++peerSent;
        ++sentNow;
        nextSendMs[static_cast<std::size_t>(p)] += 1000.0 / 12.0;
      }
    }
    if (sentNow > 0) {
      // Taken by the relay: heard from at this clock reading and counted (the client's own may be among them, so a
      // late one of a peer then goes out with the next flush; the client's wait below allows for it).
      ASSERT_TRUE(Settle([&] {
        for (int p = 0; p < kPeers; ++p)
          if (walking[p] && relayRoom->HeardAtMs(PeerId(p)).value_or(-1) < before) return false;
        return relayRoom->Counters().received() >= receivedBefore + sentNow;
      }));
    }
    harness->clock().SetMs(now);
    harness->relay().Tick();
    if (now >= clientNextFlushMs) {
      clientNextFlushMs = now + Relay::RelaySettings{}.snapshotFlushMs;
      if (transport->IsConnected()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (clientReceived + lostToClient < peerSent && std::chrono::steady_clock::now() < until) {
          Step(0.0f);
          std::this_thread::yield();
        }
      }
    }
  }
  void Frames(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) Frame();
  }
  RemotePlayerProxy* ProxyOf(int peer) {
    RemotePlayerProxy* proxy = nullptr;
    return RemotePlayerProxy::TryFind(PeerId(peer), proxy) ? proxy : nullptr;
  }

  std::unique_ptr<Relay::Testing::RelayTestHarness> harness;
  Relay::Testing::RelayTestHarness::MatchedRoom room;
  std::vector<std::unique_ptr<RelayTestPeer>> peers;
  MatchManager* manager = nullptr;
  BattleRoyale::SafeZoneController* zone = nullptr;
  CloudflareWebSocketTransport* transport = nullptr;
  NetworkSessionManager* session = nullptr;
  engine::Transform* local = nullptr;
  std::int64_t walkFrom = 0;
  std::int64_t clientNextFlushMs = 0;
  std::vector<double> nextSendMs;
  bool walking[kPeers] = {true, true};
  bool alive[kPeers] = {true, true};
  int peerSent = 0;
  int clientReceived = 0;
  int worldStates = 0;
  int lostToClient = 0;  ///< peer snapshots sent while the client had no connection
};

}  // namespace Zor::Networking::testing
