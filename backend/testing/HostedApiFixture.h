#pragma once
// Test fixture: an engine application (manual clocks) whose hosted backend and game API are the real service in
// hosted mode, with a fresh database in a temporary folder and a low password cost, served on 127.0.0.1
// (kernel-chosen port) by the engine's loopback HTTP server, which hands every request to the service's handlers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/QamGameApiConfig.h"
#include "backend/SupabaseSession.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/GameApi.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/HostedApi.h"
#include "backend/service/ManualClock.h"
#include "backend/testing/ClientFixture.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/testing/LoopbackHttpServer.h"

namespace Zor::Backend::Testing {

class HostedApiFixture : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("zor-hosted-client-" + Service::Crypto::RandomHex(8));
    Service::HostOptions options;
    options.dataDir = dir_.string();
    options.service = ServiceSettings();
    host = std::make_unique<Service::GameApiHost>(options, clock, nullptr);
    server = std::make_unique<engine::testing::LoopbackHttpServer>(
        engine::testing::LoopbackHttpServer::Options{nullptr, 120.0});
    for (const char* path : {"/auth/v1/signup", "/auth/v1/token", "/auth/v1/logout", "/auth/v1/user",
                             "/auth/v1/authorize", "/functions/v1/matchmake", "/functions/v1/delete-account",
                             "/rest/v1/matchmaking_tickets", "/rest/v1/match_room_members", "/rest/v1/match_rooms",
                             "/rest/v1/app_runtime_config", "/rest/v1/player_directory", "/rest/v1/squads",
                             "/rest/v1/squad_members", "/rest/v1/squad_invites"}) {
      server->Route("*", path, [this](const engine::testing::HttpServerRequest& r) { return Hosted(r); });
    }
    for (const char* path : {"/api/v1/me", "/api/v1/squads/current"}) {
      server->Route("*", path, [this](const engine::testing::HttpServerRequest& r) { return Game(r); });
    }
    engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, server->baseUrl());
  }
  void TearDown() override {
    ClientFixture::TearDown();
    server.reset();
    host.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  /// The service's settings (hosted mode on, password cost 2^4, rooms from two players).
  virtual Service::ServiceSettings ServiceSettings() const {
    Service::ServiceSettings settings;
    settings.hosted.enabled = true;
    settings.hosted.passwordCostLog2 = 4;
    settings.matchMinPlayers = 2;
    return settings;
  }

  /// A request straight to the hosted routes (no client): method, path, query, body, bearer.
  Service::HostedReply Direct(const std::string& method, const std::string& path, const std::string& query = "",
                              const std::string& body = "", const std::string& bearer = "") {
    return host->Hosted()->Handle(
        Service::HostedRequest{method, path, query, "zor-local-publishable-key", bearer, "", body});
  }
  /// A new e-mail account (signed up straight at the service): its access token, refresh token and user id.
  struct Account {
    std::string access;
    std::string refresh;
    std::string id;
  };
  Account NewAccount(const std::string& email) {
    const auto reply = Direct("POST", "/auth/v1/signup", "",
                              nlohmann::json{{"email", email}, {"password", "secret1"}}.dump());
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    return Account{body.value("access_token", ""), body.value("refresh_token", ""),
                   body.is_object() && body.contains("user") ? body["user"].value("id", "") : std::string()};
  }
  /// Makes `account` the device's hosted-auth session.
  static void Use(const Account& account) { SupabaseSession::Save(account.access, account.refresh, account.id); }

  /// A game-API request straight to the service.
  Service::ApiReply DirectGame(const std::string& method, const std::string& path, const std::string& bearer,
                               const std::string& body = "") {
    return host->Api().Handle(Service::ApiRequest{method, path, bearer, body});
  }

  Service::ManualClock clock;
  std::unique_ptr<Service::GameApiHost> host;
  std::unique_ptr<engine::testing::LoopbackHttpServer> server;

 private:
  static std::string Bearer(const engine::testing::HttpServerRequest& r) {
    const std::string value = r.Header("Authorization");
    return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : std::string();
  }
  static engine::testing::HttpServerResponse Json(int status, std::string body) {
    engine::testing::HttpServerResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = "application/json";
    return response;
  }
  engine::testing::HttpServerResponse Hosted(const engine::testing::HttpServerRequest& r) {
    const auto reply = host->Hosted()->Handle(
        Service::HostedRequest{r.method, r.path, r.query, r.Header("apikey"), Bearer(r), r.Header("Prefer"), r.body});
    auto response = Json(reply.status, reply.body);
    if (!reply.location.empty()) response.headers.emplace_back("Location", reply.location);
    return response;
  }
  engine::testing::HttpServerResponse Game(const engine::testing::HttpServerRequest& r) {
    const auto reply = host->Api().Handle(Service::ApiRequest{r.method, r.path.substr(7), Bearer(r), r.body});
    return Json(reply.status, reply.body.dump());
  }

  std::filesystem::path dir_;
};

}  // namespace Zor::Backend::Testing
