#pragma once
// A relay room of signed-in clients on the manual clock, with recording peers and no sockets: the set-up the relay
// benchmarks share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/service/ManualClock.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/testing/FakeRelayDirectory.h"
#include "networking/relay/testing/RecordingRelayPeer.h"

namespace bench {

struct RelayBenchRoom {
  /// `clients` users "user-1000"... with tokens "tok-<id>", one room `matchId` of `ruleset` holding them all, and each
  /// connected with `query` appended to its upgrade target (for example "&snapshotBatch=1").
  RelayBenchRoom(int clients, std::string matchIdIn, const std::string& ruleset, const std::string& query = "")
      : matchId(std::move(matchIdIn)) {
    for (int i = 0; i < clients; ++i) {
      ids.push_back("user-" + std::to_string(1000 + i));
      directory.AddUser("tok-" + ids.back(), ids.back());
    }
    directory.AddRoom({matchId, ruleset, ids, clock.NowMs() + 3'600'000});
    for (const auto& id : ids) {
      peers.push_back(std::make_shared<Zor::Networking::Relay::Testing::RecordingRelayPeer>());
      peers.back()->keep = false;
      this->clients.push_back(relay.Open(relay.Admit("/ws?matchId=" + matchId + query, "Bearer tok-" + id),
                                         peers.back()));
    }
  }

  Zor::Backend::Service::ManualClock clock{1'735'689'600'000};
  Zor::Networking::Relay::Testing::FakeRelayDirectory directory;
  Zor::Networking::Relay::MatchRelay relay{directory, clock};
  std::string matchId;
  std::vector<std::string> ids;
  std::vector<std::shared_ptr<Zor::Networking::Relay::Testing::RecordingRelayPeer>> peers;
  std::vector<std::shared_ptr<Zor::Networking::Relay::RelayClient>> clients;
};

}  // namespace bench
