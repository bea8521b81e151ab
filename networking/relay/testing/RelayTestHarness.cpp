/*
 * Starts a game API host with a relay listener on throwaway certificate files and drives both from
 * a test. The constructor writes the certificate and key, then builds the host that is given their
 * paths. After that MatchGuests yields a room id and signed-in players, and Join turns one of
 * those players into a relay connection.
 */
#include "networking/relay/testing/RelayTestHarness.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "backend/service/RelayServer.h"
#include "engine/testing/TempDir.h"

namespace Zor::Networking::Relay::Testing {

namespace {

Backend::Service::ServiceSettings MatchmakingFor(int roomSize) {
  Backend::Service::ServiceSettings settings;
  settings.matchMinPlayers = roomSize;
  settings.matchFillWindowMs = 60'000;
  return settings;
}

std::string WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed open shows here too, because writing to an unopened stream leaves it in the failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

}  // namespace

RelayTestHarness::RelayTestHarness(int roomSize, RelaySettings settings)
    : certDir_(engine::testing::MakeTempDir("zor-relay-test")) {
  Backend::Service::ServerOptions server;
  // Port 0 lets the system pick a free port, so addresses must be read from the running server.
  server.relayPort = 0;
  server.relayTlsCertPath = WriteFile(certDir_ / "relay.pem", certs_.serverCertificatePem());
  server.relayTlsKeyPath = WriteFile(certDir_ / "relay.key", certs_.serverKeyPem());
  server.relay = settings;
  api_ = std::make_unique<Backend::Service::Testing::ApiTestHarness>(MatchmakingFor(roomSize), server);
}

RelayTestHarness::~RelayTestHarness() {
  // The host goes before its certificate directory. The error_code overload then keeps a failed
  // removal from throwing out of the destructor.
  api_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(certDir_, ignored);
}

Backend::Service::RelayServer& RelayTestHarness::server() { return *api_->Host().Relay(); }

MatchRelay& RelayTestHarness::relay() { return server().Relay(); }

std::string RelayTestHarness::RelayUrl() { return server().Url(); }

std::string RelayTestHarness::RelayBaseUrl() { return "https://127.0.0.1:" + std::to_string(server().Port()) + "/"; }

std::string RelayTestHarness::ApiOrigin() const { return "http://127.0.0.1:" + std::to_string(api_->Host().Port()); }

RelayTestHarness::MatchedRoom RelayTestHarness::MatchGuests(int count) {
  MatchedRoom room;
  const nlohmann::json solo = {{"mode", "solo"}, {"region", "me"}, {"max_players", 32}};
  for (int i = 0; i < count; ++i) {
    room.players.push_back(api_->NewPlayer());
    const auto reply = api_->Post("/matchmaking/join", solo, room.players.back().token);
    // The id comes from a join answered with "matched"; if no reply says so, it stays empty.
    if (reply.body.value("status", "") == "matched") room.id = reply.body["room"].value("id", "");
  }
  return room;
}

std::unique_ptr<RelayTestPeer> RelayTestHarness::Join(const TestPlayer& player, const std::string& roomId) {
  return std::make_unique<RelayTestPeer>(RelayUrl() + "?matchId=" + roomId + "&snapshotBatch=1&combatAuthority=1",
                                         player.token, CaFile());
}

std::vector<std::string> RelayTestHarness::RelayLogs() const { return api_->Logs(); }

}  // namespace Zor::Networking::Relay::Testing
