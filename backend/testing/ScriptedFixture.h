#pragma once
// Test fixture: an engine application (manual clocks) whose game-API origin points at a scripted game API.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/testing/ClientFixture.h"
#include "backend/testing/Outcome.h"
#include "backend/testing/ScriptedGameApi.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Backend::Testing {

class ScriptedFixture : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    server = std::make_unique<ScriptedGameApi>(Prefix());
    engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, server->Origin());
  }
  void TearDown() override {
    ClientFixture::TearDown();
    server.reset();
  }
  /// Where the scripted routes live: the game API's "/api/v1", or "" for the hosted backend's root paths.
  virtual std::string Prefix() const { return "/api/v1"; }
  static void SignIn(const std::string& token = "tok-1", const std::string& userId = "user-1") {
    QamApiUser user;
    user.id = userId;
    user.username = "QAMtester";
    QamGameSession::Save(token, user);
  }

  /// Starts the routine and runs frames until the server got one more request; returns it (a second one, or
  /// none, fails the test and returns an empty record).
  RecordedRequest SentBy(engine::Component* owner, engine::Routine routine) {
    const std::size_t before = server->Requests().size();
    owner->StartCoroutine(std::move(routine));
    EXPECT_TRUE(RunUntil([&] { return server->Requests().size() > before; }));
    RunFor(0.1);
    const auto all = server->Requests();
    EXPECT_EQ(all.size(), before + 1) << "one request";
    return all.size() == before + 1 ? all.back() : RecordedRequest{};
  }

  std::unique_ptr<ScriptedGameApi> server;
};

}  // namespace Zor::Backend::Testing
