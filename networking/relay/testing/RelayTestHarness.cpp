#include "networking/relay/testing/RelayTestHarness.h"

#include <boost/asio/post.hpp>

#include "engine/testing/LoopbackTls.h"

namespace Zor::Networking::Relay::Testing {

namespace {

Backend::Service::ServiceSettings MatchmakingFor(int roomSize) {
  Backend::Service::ServiceSettings settings;
  settings.matchMinPlayers = roomSize;
  settings.matchFillWindowMs = 60'000;
  return settings;
}

}  // namespace

RelayTestHarness::RelayTestHarness(int roomSize, RelaySettings settings)
    : api_(std::make_unique<Backend::Service::Testing::ApiTestHarness>(MatchmakingFor(roomSize))),
      tls_(std::make_unique<boost::asio::ssl::context>(engine::testing::MakeServerTlsContext(certs_))) {
  directory_ = std::make_unique<Backend::Service::RelayRoomDirectory>(api_->Host().Api());
  relay_ = std::make_unique<MatchRelay>(*directory_, api_->clock, settings, [this](const std::string& line) {
    std::lock_guard lock(logMutex_);
    logs_.push_back(line);
  });
  work_ = std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
      io_.get_executor());
  RelayListener::Options options;
  options.tls = tls_.get();
  options.maxInboundBytes = settings.maxInboundBytes;
  listener_ = std::make_unique<RelayListener>(
      io_, *relay_, options, [this](std::function<void()> work) { boost::asio::post(pool_, std::move(work)); },
      [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        logs_.push_back(line);
      });
  port_ = listener_->Start();
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
}

RelayTestHarness::~RelayTestHarness() {
  listener_->Stop();
  work_.reset();
  io_.stop();
  for (auto& t : threads_) t.join();
  pool_.join();
  listener_.reset();
  relay_.reset();
}

std::string RelayTestHarness::RelayUrl() const { return "wss://127.0.0.1:" + std::to_string(port_) + "/ws"; }

std::string RelayTestHarness::RelayBaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string RelayTestHarness::ApiOrigin() const { return "http://127.0.0.1:" + std::to_string(api_->Host().Port()); }

RelayTestHarness::MatchedRoom RelayTestHarness::MatchGuests(int count) {
  MatchedRoom room;
  const nlohmann::json solo = {{"mode", "solo"}, {"region", "me"}, {"max_players", 32}};
  for (int i = 0; i < count; ++i) {
    room.players.push_back(api_->NewPlayer());
    const auto reply = api_->Post("/matchmaking/join", solo, room.players.back().token);
    if (reply.body.value("status", "") == "matched") room.id = reply.body["room"].value("id", "");
  }
  return room;
}

std::unique_ptr<RelayTestPeer> RelayTestHarness::Join(const TestPlayer& player, const std::string& roomId) {
  return std::make_unique<RelayTestPeer>(RelayUrl() + "?matchId=" + roomId + "&snapshotBatch=1&combatAuthority=1",
                                         player.token, CaFile());
}

std::vector<std::string> RelayTestHarness::RelayLogs() const {
  std::lock_guard lock(logMutex_);
  return logs_;
}

}  // namespace Zor::Networking::Relay::Testing
