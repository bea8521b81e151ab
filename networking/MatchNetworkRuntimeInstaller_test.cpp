/*
 * Runs `EnsureInstalled` against small scenes and checks the installer's return value, the
 * components it leaves in the scene, the log and the requests made to the scripted server. `Build`
 * assembles a scene from a `Pieces` value, so a test names only the part it wants missing, and
 * `ReplySetting` prepares the answer to the relay URL read. Installation is asynchronous in the
 * normal mode: the call returns while the setting is still loading, and the tests then run frames
 * until the session starts or falls back offline. In the local test mode the relay comes from the
 * environment and the result is there at once.
 */
#include "networking/MatchNetworkRuntimeInstaller.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "backend/testing/ScriptedFixture.h"
#include "bots/testing/BotFixtures.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/os/Environment.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeConfigBootstrap.h"
#include "networking/NetworkSessionManager.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {
namespace {

using Installer = MatchNetworkRuntimeInstaller;

/// A match scene with a signed-in game session, a match room, the local player and the remote player template,
/// each of which a test can leave out; the game API is scripted.
class InstallerTest : public Backend::Testing::ScriptedFixture {
 protected:
  // The scenes are registered with empty builders, so what a test finds in them was put there by
  // `Build` or by the installer.
  void SetUp() override {
    ScriptedFixture::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::RegisterScene("Lobby", [] {});
  }
  // Overrides and registered templates are set through static calls and would outlive the fixture.
  // Without this clean-up the local test mode switched on by one test could change how a later one
  // gets its relay.
  void TearDown() override {
    engine::Environment::ClearOverrides();
    engine::Resources::Clear();
    ScriptedFixture::TearDown();
  }

  struct Pieces {
    const char* scene = "Match";
    bool signedIn = true;
    bool room = true;
    bool localPlayer = true;
    bool remoteTemplate = true;
  };
  // Adds what the flags ask for but does not take away a token or template left by an earlier
  // call. A test that builds several times must clear those itself; only the room state is reset
  // here.
  void Build(const Pieces& p) {
    engine::SceneManager::LoadScene(p.scene);
    Step();
    if (p.signedIn) SignIn("tok-1", "user-1");
    // The room state is persistent: one instance for the whole test.
    engine::Ref<Backend::MatchRoomState> room = Backend::MatchRoomState::Instance();
    // A second call in the same test finds the instance of the first, so the room is then changed
    // through `SetMatch` or `Clear` instead of being created again.
    if (!room)
      room = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
                 ->AddComponent<Backend::MatchRoomState>();
    if (p.room)
      room->SetMatch("m-1", "solo", "eu", 32, 2);
    else
      room->Clear();
    if (p.localPlayer) Bots::testing::MakeLocalPlayer({0.0f, 0.0f, 0.0f});
    if (p.remoteTemplate)
      engine::Resources::RegisterTemplate(std::string(Installer::kRemotePlayerPath), [] {
        auto* root = engine::GameObject::Create("RemotePlayer");
        root->AddComponent<RemotePlayerProxy>();
        return root;
      });
  }
  static int Count(const char* name) {
    int n = 0;
    for (auto* go : engine::GameObject::FindAll(name, true)) n += go ? 1 : 0;
    return n;
  }
  void ReplySetting(int status, const std::string& body) {
    server->Reply("GET", "/runtime/config/match_relay_ws_url", status, body);
  }
};

TEST_F(InstallerTest, InstallsOnlyInASignedInMatchSceneWithAMatchRoomAndALocalPlayer) {
  struct Case {
    const char* name;
    Pieces pieces;
    const char* log;  // expected line, or empty for silence
  };
  // The first row changes the scene and each other row removes one precondition, so a failure
  // points at a single check. The first three are ordinary situations and must stay silent; the
  // last two must explain themselves in the log.
  const Case cases[] = {
      {"lobby", {"Lobby"}, ""},
      {"signed out", {.signedIn = false}, ""},
      {"offline", {.room = false}, ""},
      {"no local player",
       {.localPlayer = false},
       "ZOR Network installer: local MatchParticipant is not ready yet; install will retry after match assembly."},
      {"no template", {.remoteTemplate = false},
       "ZOR Network installer: the production remote player template is missing at resource path "
       "\"Network/RemotePlayer\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.pieces);
    // Cleared after `Build`, so that the lines checked below come from the installer and not from
    // assembling the scene.
    log().Clear();
    EXPECT_FALSE(Installer::EnsureInstalled());
    if (std::string(c.log).empty()) {
      EXPECT_EQ(engine::FindObjectOfType<CloudflareWebSocketTransport>(), nullptr);
      EXPECT_EQ(log().Count(engine::LogType::Warning) + log().Count(engine::LogType::Error), 0);
    } else {
      EXPECT_TRUE(log().Contains(c.log)) << log().Dump();
    }
    EXPECT_EQ(engine::FindObjectOfType<MatchNetworkRuntimeConfigBootstrap>(), nullptr);
    auto* session = engine::FindObjectOfType<NetworkSessionManager>();
    // A refused install may already have created the session manager, but must not have started
    // it.
    EXPECT_TRUE(session == nullptr || !session->IsStarted());
    // `Build` would not undo these for the next row: the token of "lobby" would keep "signed out"
    // signed in, and the template registered by "no local player" would still be found by "no
    // template".
    Backend::QamGameSession::ClearToken();
    engine::Resources::Clear();
  }
}

TEST_F(InstallerTest, CreatesEachObjectOnceAndStartsTheSessionFromTheRuntimeSetting) {
  Build({});
  // The reply is scripted before the install because `EnsureInstalled` begins the read itself.
  ReplySetting(200, R"({"ok":true,"key":"match_relay_ws_url","value":"https://127.0.0.1:1/"})");
  EXPECT_TRUE(Installer::EnsureInstalled());
  EXPECT_TRUE(log().Contains("ZOR Network: waiting for Cloudflare relay runtime configuration."));
  auto* config = engine::FindObjectOfType<MatchNetworkRuntimeConfigBootstrap>();
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(config->IsLoading());
  EXPECT_NE(config->GetComponent<Backend::QamRuntimeSettingsClient>(), nullptr);
  EXPECT_TRUE(Installer::EnsureInstalled());  // during the read: nothing new, no second read

  auto* session = engine::FindObjectOfType<NetworkSessionManager>();
  // The session is created at once but starts only when the setting has arrived, so frames have to
  // run first.
  ASSERT_TRUE(RunUntil([&] { return session->IsStarted(); }));
  EXPECT_EQ(engine::FindObjectOfType<CloudflareWebSocketTransport>()->RelayBaseUrl(), "wss://127.0.0.1:1/ws");
  EXPECT_TRUE(Installer::EnsureInstalled());  // a later call may read again; the started session is unaffected
  EXPECT_TRUE(config->IsLoading());
  // The second read must finish before the requests are counted.
  ASSERT_TRUE(RunUntil([&] { return !config->IsLoading(); }));
  EXPECT_EQ(Count("CloudflareMatchTransport"), 1);
  EXPECT_EQ(Count("NetworkSessionManager"), 1);
  EXPECT_EQ(Count("MatchNetworkRuntimeConfig"), 1);
  // Three installs give two reads: one from the first call, none from the call made during
  // loading, and one from the call after the session had started.
  EXPECT_EQ(server->Count("GET", "/runtime/config/match_relay_ws_url"), 2);
  EXPECT_FALSE(session->HasFallenBackOffline());
  // One connecting line after two completed reads shows that the second read did not make the
  // session connect again.
  EXPECT_EQ(log().CountContaining("ZOR Network: connecting relay url="), 1);
}

TEST_F(InstallerTest, SceneObjectsWinOverCreatedOnes) {
  Build({});
  // Added before the install, so the installer's search finds it. The pointer is kept to prove
  // below that the session uses this very component and not merely one of the same type.
  auto* own = engine::GameObject::Create("AuthoredRelay")->AddComponent<CloudflareWebSocketTransport>().get();
  ReplySetting(200, R"({"ok":true,"value":"wss://127.0.0.1:1/ws"})");
  EXPECT_TRUE(Installer::EnsureInstalled());
  EXPECT_EQ(engine::FindObjectsOfType<CloudflareWebSocketTransport>().size(), 1u);
  EXPECT_EQ(engine::FindObjectOfType<NetworkSessionManager>()->Transport(), own);
}

TEST_F(InstallerTest, RuntimeSettingTable) {
  struct Case {
    int status;
    const char* body;
    const char* warning;
    const char* fallback;  // empty: the session starts
  };
  // The first two rows are accepted: surrounding blanks, a trailing slash, a path and the https
  // scheme do no harm. The others fail at different points, and the fallback reason tells a value
  // that was read but rejected from one that could not be read.
  const Case cases[] = {
      {200, R"({"ok":true,"value":" https://127.0.0.1:1/relay/ "})", "", ""},
      {200, R"({"ok":true,"value":"wss://127.0.0.1:1"})", "", ""},
      {200, R"({"ok":true,"value":"ws://127.0.0.1:1"})",
       "ZOR Network: runtime match relay URL is invalid: ws://127.0.0.1:1", "relay runtime configuration is invalid"},
      // The settings client answers a blank value as a missing setting.
      {200, R"({"ok":true,"value":"   "})",
       "ZOR Network: failed to load match_relay_ws_url runtime setting: Runtime setting not found: match_relay_ws_url",
       "relay runtime configuration unavailable"},
      {404, R"({"ok":false,"error":"not_found","message":"no such setting"})",
       "ZOR Network: failed to load match_relay_ws_url runtime setting: ", "relay runtime configuration unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Leaving the match for a frame separates the rows, so the session and configuration found
    // below belong to this row's scene.
    engine::SceneManager::LoadScene("Lobby");
    Step();
    Build({});
    ReplySetting(c.status, c.body);
    log().Clear();
    // True even for the rows that fail later, because the value is judged only after the read that
    // this call starts.
    ASSERT_TRUE(Installer::EnsureInstalled());
    auto* config = engine::FindObjectOfType<MatchNetworkRuntimeConfigBootstrap>();
    ASSERT_TRUE(RunUntil([&] { return !config->IsLoading(); }));
    auto* session = engine::FindObjectOfType<NetworkSessionManager>();
    if (std::string(c.fallback).empty()) {
      EXPECT_TRUE(session->IsStarted());
      EXPECT_FALSE(session->HasFallenBackOffline());
      EXPECT_TRUE(Backend::MatchRoomState::HasMatch());
    } else {
      EXPECT_TRUE(log().Contains(c.warning, engine::LogType::Warning)) << log().Dump();
      EXPECT_TRUE(log().Contains(std::string("ZOR Network: ") + c.fallback +
                                 "; continuing as an offline playable match."));
      EXPECT_TRUE(session->HasFallenBackOffline());
      // Falling back also clears the match room. The next row is not affected, since `Build` sets
      // the match again.
      EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
    }
    if (c.status == 200 && std::string(c.body).find("ws://") != std::string::npos)
      EXPECT_TRUE(log().Contains("ZOR Network: match relay URL must use secure wss://.", engine::LogType::Error));
  }
}

TEST_F(InstallerTest, LocalTestModeTakesTheRelayFromTheEnvironment) {
  engine::Environment::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1");
  struct Case {
    const char* variable;  // null: unset
    bool installed;
    const char* base;
  };
  const Case cases[] = {
      {nullptr, true, "ws://127.0.0.1:8765/ws"},
      {"http://127.0.0.1:9/", true, "ws://127.0.0.1:9/ws"},
      {"ftp://127.0.0.1", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable ? c.variable : "unset");
    engine::SceneManager::LoadScene("Lobby");
    Step();
    // Set or hidden for each row, so neither the previous row nor the environment of the test
    // machine decides the outcome.
    if (c.variable)
      engine::Environment::Override(Installer::kLocalRelayVariable, c.variable);
    else
      engine::Environment::Hide(Installer::kLocalRelayVariable);
    Build({});
    log().Clear();
    EXPECT_EQ(Installer::EnsureInstalled(), c.installed);
    // The transport and the session exist even when the configuration is refused; only the start
    // is withheld.
    auto* transport = engine::FindObjectOfType<CloudflareWebSocketTransport>();
    EXPECT_EQ(transport->RelayBaseUrl(), c.base);
    EXPECT_EQ(engine::FindObjectOfType<NetworkSessionManager>()->IsStarted(), c.installed);
    EXPECT_EQ(engine::FindObjectOfType<MatchNetworkRuntimeConfigBootstrap>(), nullptr);
    EXPECT_EQ(log().Contains("QAM Stage5: local test relay configuration failed.", engine::LogType::Error),
              !c.installed);
  }
  // No row may ask the server: in this mode the runtime setting is not read at all, which is also
  // why no reply is scripted.
  EXPECT_EQ(server->Count("GET", "/runtime/config/match_relay_ws_url"), 0);
}

}  // namespace
}  // namespace Zor::Networking
