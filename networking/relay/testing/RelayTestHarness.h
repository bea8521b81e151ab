#pragma once
// RelayTestHarness: the game API on 127.0.0.1 (a fresh store, ApiTestHarness) serving the match relay beside it as
// zor-server does (a second listener of its server core, over wss with the test CA's certificate), both on the API
// harness's one manual clock. Guests sign in and are matched into one room over HTTP; RelayTestPeers join that
// room's relay. For the relay's integration tests and for later issues' client tests.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/service/testing/ApiTestHarness.h"
#include "engine/testing/TestCertificates.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelaySettings.h"
#include "networking/relay/testing/RelayTestPeer.h"

namespace Zor::Backend::Service {
class RelayServer;
}

namespace Zor::Networking::Relay::Testing {

class RelayTestHarness {
 public:
  using TestPlayer = Backend::Service::Testing::TestPlayer;

  /// A matched room and its players, in the order they queued.
  struct MatchedRoom {
    std::string id;
    std::vector<TestPlayer> players;
  };

  /// Matchmaking forms a room as soon as `roomSize` players queue (or after the fill window).
  explicit RelayTestHarness(int roomSize = 3, RelaySettings settings = {});
  ~RelayTestHarness();
  RelayTestHarness(const RelayTestHarness&) = delete;
  RelayTestHarness& operator=(const RelayTestHarness&) = delete;

  Backend::Service::Testing::ApiTestHarness& api() { return *api_; }
  /// The one manual clock of the API and the relay.
  Backend::Service::ManualClock& clock() { return api_->clock; }
  /// The relay the API host serves.
  Backend::Service::RelayServer& server();
  MatchRelay& relay();
  /// "wss://127.0.0.1:PORT/ws".
  std::string RelayUrl();
  /// The relay's base address as the runtime setting gives it ("https://127.0.0.1:PORT/").
  std::string RelayBaseUrl();
  /// The test CA's certificate file (clients trust it).
  const std::string& CaFile() const { return certs_.caFile(); }
  /// "http://127.0.0.1:PORT" of the game API.
  std::string ApiOrigin() const;

  /// Signs `count` guests in and matches them into one solo room over HTTP.
  MatchedRoom MatchGuests(int count);
  /// A relay connection of `player` to `roomId`, as a client makes it.
  std::unique_ptr<RelayTestPeer> Join(const TestPlayer& player, const std::string& roomId);
  /// The server's log lines so far (the relay's among them).
  std::vector<std::string> RelayLogs() const;

 private:
  engine::testing::TestCertificates certs_;
  std::filesystem::path certDir_;
  std::unique_ptr<Backend::Service::Testing::ApiTestHarness> api_;
};

}  // namespace Zor::Networking::Relay::Testing
