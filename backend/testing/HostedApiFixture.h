#pragma once
// Test fixture: an engine application (manual clocks) whose hosted backend and game API are a real zor-server in
// hosted mode on 127.0.0.1 (kernel-chosen port), with a fresh database in a temporary folder and a low password
// cost.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/QamGameApiConfig.h"
#include "backend/SupabaseSession.h"
#include "backend/service/Database.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/HostedApi.h"
#include "backend/service/testing/ApiTestHarness.h"
#include "backend/testing/ClientFixture.h"
#include "engine/core/PlayerPrefs.h"

namespace Zor::Backend::Testing {

class HostedApiFixture : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    api = std::make_unique<Service::Testing::ApiTestHarness>(ServiceSettings());
    host = &api->Host();
    baseUrl = "http://127.0.0.1:" + std::to_string(host->Port());
    engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, baseUrl);
  }
  void TearDown() override {
    // The application first: its HTTP connections close before the service stops waiting for them.
    ClientFixture::TearDown();
    host = nullptr;
    api.reset();
  }
  /// The service's settings (hosted mode on, password cost 2^4, rooms from two players).
  virtual Service::ServiceSettings ServiceSettings() const {
    auto settings = Service::Testing::ApiTestHarness::WithHosted();
    settings.matchMinPlayers = 2;
    return settings;
  }

  /// A request straight to the hosted routes over HTTP (no client): method, path, query, body, bearer.
  Service::HostedReply Direct(const std::string& method, const std::string& path, const std::string& query = "",
                              const std::string& body = "", const std::string& bearer = "") {
    const auto reply = api->Hosted(method, query.empty() ? path : path + "?" + query, body, bearer);
    return Service::HostedReply{reply.status, reply.raw, reply.Header("Location")};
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

  /// A game-API request straight to the service over HTTP; `path` below "/api/v1".
  Service::Testing::HttpReply DirectGame(const std::string& method, const std::string& path,
                                         const std::string& bearer, const std::string& body = "") {
    return api->Send(method, path, body, bearer);
  }

  std::unique_ptr<Service::Testing::ApiTestHarness> api;
  /// The server of `api`.
  Service::GameApiHost* host = nullptr;
  /// "http://127.0.0.1:PORT", the hosted project URL and game API origin.
  std::string baseUrl;
};

}  // namespace Zor::Backend::Testing
