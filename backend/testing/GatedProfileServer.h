#pragma once
// A local game API for tests of result saves that are still running: "/profile/result" answers only once Release is
// called (or after 30 s), "/profile" at once, both with the profile row of "user-1" ("Nova"). Construction points the
// game API origin at it and signs "user-1" in with the token "tok-1".
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/testing/LoopbackHttpServer.h"

namespace Zor::Backend::Testing {

class GatedProfileServer {
 public:
  static constexpr const char* kRow =
      R"({"ok":true,"profile":{"user_id":"user-1","display_name":"Nova","character_id":"soldier_05","xp":1200,"matches_played":4}})";

  GatedProfileServer() : server_(std::make_unique<engine::testing::LoopbackHttpServer>()) {
    std::shared_future<void> gate = release_.get_future().share();
    server_->Route("POST", "/api/v1/profile/result", [gate](const engine::testing::HttpServerRequest&) {
      gate.wait_for(std::chrono::seconds(30));
      return Row();
    });
    server_->Route("GET", "/api/v1/profile", [](const engine::testing::HttpServerRequest&) { return Row(); });
    engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, server_->baseUrl());
    QamApiUser user;
    user.id = "user-1";
    QamGameSession::Save("tok-1", user);
  }
  ~GatedProfileServer() { Release(); }
  GatedProfileServer(const GatedProfileServer&) = delete;
  GatedProfileServer& operator=(const GatedProfileServer&) = delete;

  /// Lets the held result saves (and every later one) answer.
  void Release() {
    if (!released_) release_.set_value();
    released_ = true;
  }
  /// Requests seen for `method` and the API path `path` ("/profile").
  int Count(const std::string& method, const std::string& path) const {
    int n = 0;
    for (const auto& r : server_->requests()) n += r.method == method && r.path == "/api/v1" + path;
    return n;
  }

 private:
  static engine::testing::HttpServerResponse Row() {
    engine::testing::HttpServerResponse response;
    response.contentType = "application/json";
    response.body = kRow;
    return response;
  }

  std::unique_ptr<engine::testing::LoopbackHttpServer> server_;
  std::promise<void> release_;
  bool released_ = false;
};

}  // namespace Zor::Backend::Testing
