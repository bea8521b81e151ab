#pragma once
// Test fixture: an engine application (manual clocks) whose game-API origin points at a scripted game API.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/testing/Outcome.h"
#include "backend/testing/ScriptedGameApi.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Backend::Testing {

class ScriptedFixture : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    server = std::make_unique<ScriptedGameApi>(Prefix());
    engine::PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, server->Origin());
  }
  void TearDown() override {
    EngineTest::TearDown();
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
  /// Starts a routine on `owner` with a recording done and runs frames until done was called.
  template <class Op>
  Outcome Call(engine::Component* owner, Op op) {
    Outcome outcome;
    owner->StartCoroutine(op(outcome.Done()));
    EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; }, 12.0));
    Step();
    EXPECT_EQ(outcome.calls, 1) << "done is called exactly once";
    return outcome;
  }

  std::unique_ptr<ScriptedGameApi> server;
};

}  // namespace Zor::Backend::Testing
