#pragma once
// RelayRulesFixture: a match relay without sockets on a manual clock, with a fake directory and recording peers, for
// tests of the relay's rules. Members "a", "b", "c", ... sign in with the tokens "tok-a", ...; the room is "m-1".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/service/ManualClock.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSnapshotBatch.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/testing/FakeRelayDirectory.h"
#include "networking/relay/testing/RecordingRelayPeer.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking::Relay::Testing {

class RelayRulesFixture : public ::testing::Test {
 protected:
  /// UTC 2025-01-01T00:00:00Z.
  static constexpr std::int64_t kStartMs = 1'735'689'600'000;

  struct Player {
    std::string id;
    std::shared_ptr<RecordingRelayPeer> peer;
    std::shared_ptr<RelayClient> client;
    template <class Record>
    void Send(std::string_view type, const Record& record) const {
      client->OnText(NetworkWireCodec::EncodeMessage(type, record));
    }
    void SendText(std::string_view text) const { client->OnText(text); }
  };

  explicit RelayRulesFixture(RelaySettings settings = {})
      : clock(kStartMs), relay(directory, clock, settings, [this](const std::string& line) { logs.push_back(line); }) {}

  /// A live classic room with these members (each gets a token).
  void MakeRoom(const std::vector<std::string>& members, std::string ruleset = "classic",
                std::int64_t endsAtMs = kStartMs + 45LL * 60 * 1000) {
    for (const auto& id : members) directory.AddUser("tok-" + id, id);
    directory.AddRoom({matchId, std::move(ruleset), members, endsAtMs});
  }
  /// Admits and opens a connection of `id`.
  Player Join(const std::string& id, bool batching = true) {
    const std::string target = "/ws?matchId=" + matchId + (batching ? "&snapshotBatch=1" : "") +
                               "&combatAuthority=1";
    const auto admission = relay.Admit(target, "Bearer tok-" + id);
    EXPECT_EQ(admission.status, 101) << admission.reason;
    Player p{id, std::make_shared<RecordingRelayPeer>(), nullptr};
    p.client = relay.Open(admission, p.peer);
    EXPECT_NE(p.client, nullptr);
    if (p.client) joined_.push_back(p);
    return p;
  }
  /// Moves the clock in steps of `stepMs`, running the relay's timers after each.
  void Advance(std::int64_t ms, std::int64_t stepMs = 11) {
    for (std::int64_t done = 0; done < ms;) {
      const std::int64_t step = std::min(stepMs, ms - done);
      clock.AdvanceMs(step);
      done += step;
      relay.Tick();
      // Live peers answer pings, as a client's socket does.
      for (auto& p : joined_)
        if (p.peer->TakePing() && p.peer->answerPings) p.client->OnHeard();
    }
  }
  std::shared_ptr<RelayRoom> Room() const { return relay.Room(matchId); }
  RelayCounters Counters() const { return Room()->Counters(); }

  NetworkPlayerSnapshot Snapshot(const std::string& id, engine::Vector3 position = {}, bool alive = true) const {
    NetworkPlayerSnapshot s;
    s.playerId = id;
    s.matchId = matchId;
    s.position = position;
    s.alive = alive;
    s.health = 100.0f;
    s.sentAt = 1735689600.123;
    return s;
  }
  /// The snapshots a peer got, single or batched, in order.
  static std::vector<NetworkPlayerSnapshot> SnapshotsOf(const RecordingRelayPeer& peer) { return peer.Snapshots(); }

  std::string matchId = "m-1";  ///< the room's id (set before MakeRoom)
  Backend::Service::ManualClock clock;
  FakeRelayDirectory directory;
  std::vector<std::string> logs;
  MatchRelay relay;

 private:
  std::vector<Player> joined_;
};

}  // namespace Zor::Networking::Relay::Testing
