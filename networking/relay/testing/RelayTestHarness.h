#pragma once
// RelayTestHarness: the game API on 127.0.0.1 (a fresh store, ApiTestHarness) with the match relay beside it over wss
// (the test CA), both on the API harness's one manual clock. Guests sign in and are matched into one room over HTTP;
// RelayTestPeers join that room's relay. For the relay's integration tests and for later issues' client tests.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/service/RelayRoomDirectory.h"
#include "backend/service/testing/ApiTestHarness.h"
#include "engine/testing/TestCertificates.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelayListener.h"
#include "networking/relay/RelaySettings.h"
#include "networking/relay/testing/RelayTestPeer.h"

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
  MatchRelay& relay() { return *relay_; }
  /// "wss://127.0.0.1:PORT/ws".
  std::string RelayUrl() const;
  /// The relay's base address as the runtime setting gives it ("https://127.0.0.1:PORT/").
  std::string RelayBaseUrl() const;
  /// The test CA's certificate file (clients trust it).
  const std::string& CaFile() const { return certs_.caFile(); }
  /// "http://127.0.0.1:PORT" of the game API.
  std::string ApiOrigin() const;

  /// Signs `count` guests in and matches them into one solo room over HTTP.
  MatchedRoom MatchGuests(int count);
  /// A relay connection of `player` to `roomId`, as a client makes it.
  std::unique_ptr<RelayTestPeer> Join(const TestPlayer& player, const std::string& roomId);
  /// The relay's log lines so far.
  std::vector<std::string> RelayLogs() const;

 private:
  std::unique_ptr<Backend::Service::Testing::ApiTestHarness> api_;
  engine::testing::TestCertificates certs_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  std::unique_ptr<Backend::Service::RelayRoomDirectory> directory_;
  std::unique_ptr<MatchRelay> relay_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  boost::asio::thread_pool pool_{2};
  std::unique_ptr<RelayListener> listener_;
  std::vector<std::thread> threads_;
  int port_ = 0;
  mutable std::mutex logMutex_;
  std::vector<std::string> logs_;
};

}  // namespace Zor::Networking::Relay::Testing
