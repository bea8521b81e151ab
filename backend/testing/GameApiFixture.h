#pragma once
// Test fixture: an engine application (manual clocks) whose game-API origin points at a real game API service on
// 127.0.0.1 (kernel-chosen port) with a fresh database in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/QamGameApiConfig.h"
#include "backend/testing/ClientFixture.h"
#include "backend/service/testing/ApiTestHarness.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Backend::Testing {

class GameApiFixture : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    api = std::make_unique<Service::Testing::ApiTestHarness>(ServiceSettings());
    engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey,
                                   "http://127.0.0.1:" + std::to_string(api->Host().Port()));
  }
  void TearDown() override {
    // The application first: its HTTP connections close before the service stops waiting for them.
    ClientFixture::TearDown();
    api.reset();
  }
  /// The service's settings for this fixture (override to change matchmaking rules).
  virtual Service::ServiceSettings ServiceSettings() const { return {}; }

  /// Number of answered requests (once the service has logged at least `total` of all kinds) whose log line starts
  /// with "METHOD /api/v1PATH ".
  int Served(const std::string& method, const std::string& path, std::size_t total = 0) {
    int n = 0;
    const std::string prefix = method + " /api/v1" + path + " ";
    for (const auto& line : api->Logs(total)) {
      if (line.rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }

  /// As Served, once at least `atLeast` such requests have been logged (a line is written just after its reply, so
  /// a client may hold the reply before the line exists); waits at most the harness's bound.
  int ServedAtLeast(const std::string& method, const std::string& path, int atLeast) {
    const std::string prefix = method + " /api/v1" + path + " ";
    const auto count = [&](const std::vector<std::string>& lines) {
      return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    };
    return count(api->LogsWhen([&](const std::vector<std::string>& lines) { return count(lines) >= atLeast; }));
  }

  std::unique_ptr<Service::Testing::ApiTestHarness> api;
};

}  // namespace Zor::Backend::Testing
