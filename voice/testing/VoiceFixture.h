#pragma once
// Test fixture of the voice client: an engine application (manual clocks) with
// - a scripted game API (runtime settings) and a scripted voice endpoint served over TLS by the loopback server with
//   a test CA the HTTP client trusts;
// - the scripted WebRTC fake and a test-tone microphone;
// - helpers to sign in, set a squad, load a "Match" scene and settle the HTTP replies without moving the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/SquadLobbyState.h"
#include "backend/testing/ClientFixture.h"
#include "backend/testing/ScriptedGameApi.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/net/HttpService.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/FakePeerConnection.h"
#include "engine/testing/LoopbackHttpServer.h"
#include "engine/testing/TestCertificates.h"

namespace Zor::Voice::Testing {

class VoiceFixture : public Backend::Testing::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    gameApi = std::make_unique<Backend::Testing::ScriptedGameApi>();
    engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, gameApi->Origin());
    certificates = std::make_unique<engine::testing::TestCertificates>();
    engine::TrustStore::SetCaFile(certificates->caFile());
    voice = std::make_unique<engine::testing::LoopbackHttpServer>(
        engine::testing::LoopbackHttpServer::Options{certificates.get(), 120.0});
    engine::testing::FakePeerConnection::Install();
    engine::Microphone::InstallTestDevice("Test Microphone", 440.0f, 0.5f);
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::RegisterScene("Lobby", [] {});
  }
  void TearDown() override {
    ClientFixture::TearDown();
    voice.reset();
    gameApi.reset();
    certificates.reset();
  }

  /// Signs in the game session (mirrored into the hosted-auth session).
  static void SignIn(const std::string& token = "tok-1", const std::string& userId = "user-1") {
    Backend::QamApiUser user;
    user.id = userId;
    user.username = "tester";
    Backend::QamGameSession::Save(token, user);
  }
  /// The persistent squad lobby state, holding `squadId`.
  static void SetSquad(const std::string& squadId) {
    auto state = Lobby::SquadLobbyState::Instance();
    if (!state) state = engine::GameObject::Create("SquadLobbyState")->AddComponent<Lobby::SquadLobbyState>();
    state->SetSquad(squadId, true);
  }
  /// Loads `name` (an empty scene) and runs the frame of the switch.
  void Load(const std::string& name) {
    engine::SceneManager::LoadScene(name);
    Step();
  }
  /// The runtime setting "voice_token_endpoint" answers `value` (or is missing when empty).
  void SetEndpointSetting(const std::string& value) {
    if (value.empty()) {
      gameApi->Reply("GET", "/runtime/config/voice_token_endpoint", 404, R"({"ok":false,"error":"not_found"})");
      return;
    }
    gameApi->Reply("GET", "/runtime/config/voice_token_endpoint", 200,
                   R"({"ok":true,"key":"voice_token_endpoint","value":")" + value + R"("})");
  }
  /// Every later request of the voice endpoint's `path` answers `status` with `body`.
  void VoiceReply(const std::string& path, int status, std::string body) {
    engine::testing::HttpServerResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = "application/json";
    voice->Route("POST", path, [response](const engine::testing::HttpServerRequest&) { return response; });
  }
  /// The voice endpoint's requests to `path`.
  std::vector<engine::testing::HttpServerRequest> VoiceRequests(const std::string& path) const {
    std::vector<engine::testing::HttpServerRequest> out;
    for (auto& r : voice->requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  /// Frames of no time until every HTTP request in flight has ended (the clock stays where it is).
  void Settle(double wallSeconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    do {
      if (engine::MainThread::Pending() == 0 && engine::MainThread::ExternalWork() > 0)
        engine::MainThread::WaitForPost(0.002);
      Step(0.0f);
    } while ((engine::HttpService::Current().activeCount() > 0 || engine::MainThread::Pending() > 0) &&
             std::chrono::steady_clock::now() < deadline);
    Step(0.0f);
  }
  /// Runs `seconds` of frames of `dt`, settling the HTTP replies after each.
  void RunSettled(double seconds, float dt) {
    const double end = engine::Time::unscaledTime() + seconds - 1e-6;
    while (engine::Time::unscaledTime() < end) {
      Step(dt);
      Settle();
    }
  }

  std::unique_ptr<Backend::Testing::ScriptedGameApi> gameApi;
  std::unique_ptr<engine::testing::TestCertificates> certificates;
  std::unique_ptr<engine::testing::LoopbackHttpServer> voice;
};

}  // namespace Zor::Voice::Testing
