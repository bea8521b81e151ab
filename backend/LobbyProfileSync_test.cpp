/*
 * Tests the profile sync in two settings: with the game API fixture, where a saved profile can be
 * read back, and with scripted replies, where failures and malformed answers can be chosen.
 * MakeLobby sets the lobby's choices and builds a new backend object, and RunTask turns an awaited
 * task into an outcome holding a value or a failure. A game session must be saved first, because
 * without one the sync gives up before any request.
 */
#include "backend/LobbyProfileSync.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "backend/LobbyState.h"
#include "backend/QamApiUser.h"
#include "backend/QamGameSession.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/ScriptedFixture.h"
#include "backend/testing/TaskOutcome.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {
namespace {

using Testing::Record;
using Testing::TaskOutcome;

/// The lobby's backend object: a store and a sync given that store, and the lobby state.
struct LobbyParts {
  Lobby::LobbyState* lobby = nullptr;
  LobbyProfileSync* sync = nullptr;
};

LobbyParts MakeLobby(const std::string& name, const std::string& character) {
  LobbyParts parts;
  // The lobby state is a persistent singleton, so a second call reuses the live one and overwrites
  // its choices; a second component would destroy its own object.
  parts.lobby = Lobby::LobbyState::Instance().get();
  if (!parts.lobby) parts.lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  parts.lobby->SetDisplayName(name);
  parts.lobby->SetCharacter(character);
  auto* backend = engine::GameObject::Create("LobbyBackendRuntime");
  auto* store = backend->AddComponent<SupabaseProfileStore>().get();
  parts.sync = backend->AddComponent<LobbyProfileSync>().get();
  parts.sync->ConfigureRuntime(store);
  return parts;
}

class LobbyProfileSyncServiceTest : public Testing::TaskFixture<Testing::GameApiFixture> {};

TEST_F(LobbyProfileSyncServiceTest, AFirstSignInCreatesTheProfileAndAStoredOneFillsTheLobby) {
  auto player = api->NewPlayer("QAMlobby01", "Guest Name");
  QamApiUser user;
  user.id = player.userId;
  QamGameSession::Save(player.token, user);

  // First sign-in: no profile yet, so the lobby's name and soldier become the profile.
  LobbyParts first = MakeLobby("  Rae  ", "soldier_04");
  TaskOutcome<bool> created = RunTask(first.sync, first.sync->LoadIntoLobbyAsync());
  ASSERT_EQ(created.failure, TaskOutcome<bool>::Failure::None) << created.error;
  EXPECT_TRUE(*created.value);
  EXPECT_EQ(Served("GET", "/profile", 3), 1);
  EXPECT_EQ(Served("POST", "/profile/appearance"), 1);
  // Read back from the server rather than from the sync, so it proves what was stored.
  const auto stored = api->Get("/profile", player.token).body["profile"];
  // The lobby trims "  Rae  " when the name is set, so the sync posts "Rae".
  EXPECT_EQ(stored["display_name"], "Rae");
  EXPECT_EQ(stored["character_id"], "soldier_04");
  EXPECT_EQ(first.lobby->DisplayName(), "Rae");
  ASSERT_TRUE(first.sync->IsLoaded());
  EXPECT_EQ(first.sync->CurrentProfile()->PlayerId(), player.userId);

  // The next lobby load, with other choices on the device: the stored profile wins, nothing is posted.
  engine::Destroy(first.sync->gameObject());
  // Runs a frame so that the destruction takes effect before the next backend object is made. The
  // lobby state sits on another object and lives on.
  Step();
  LobbyParts next = MakeLobby("Someone", "soldier_01");
  int changes = 0;
  // Attached after MakeLobby, whose own setters raise Changed too; the count of 2 then belongs to
  // the load alone.
  next.lobby->Changed.Add([&] { ++changes; });
  TaskOutcome<bool> loaded = RunTask(next.sync, next.sync->LoadIntoLobbyAsync());
  ASSERT_TRUE(loaded.value && *loaded.value) << loaded.error;
  EXPECT_EQ(next.lobby->DisplayName(), "Rae");
  EXPECT_EQ(next.lobby->SelectedCharacterId(), "soldier_04");
  EXPECT_EQ(changes, 2) << "name, then soldier";
  // Still the single post of the first sign-in.
  EXPECT_EQ(Served("POST", "/profile/appearance", 5), 1);

  // A change in the lobby saved back.
  next.lobby->SetDisplayName("Rae Two");
  TaskOutcome<void> saved = RunTask(next.sync, next.sync->SaveLobbyAsync());
  ASSERT_EQ(saved.failure, TaskOutcome<void>::Failure::None) << saved.error;
  EXPECT_EQ(api->Get("/profile", player.token).body["profile"]["display_name"], "Rae Two");
  EXPECT_EQ(next.sync->CurrentProfile()->DisplayName(), "Rae Two");
}

class LobbyProfileSyncWireTest : public Testing::TaskFixture<Testing::ScriptedFixture> {};

TEST_F(LobbyProfileSyncWireTest, AnUnreadableReplyLeavesTheLobbyAndPostsNothing) {
  SignIn();
  LobbyParts parts = MakeLobby("Rae", "soldier_03");
  // The profile is a string instead of an object. It has to fail the task: taken for "no profile",
  // it would make the sync post the lobby's choices as a new one.
  server->Reply("GET", "/profile", 200, R"({"profile":"oops"})");
  TaskOutcome<bool> out = RunTask(parts.sync, parts.sync->LoadIntoLobbyAsync());
  EXPECT_EQ(out.failure, TaskOutcome<bool>::Failure::Request);
  EXPECT_EQ(parts.lobby->DisplayName(), "Rae");
  EXPECT_EQ(server->Count("POST", "/profile/appearance"), 0);
}

TEST_F(LobbyProfileSyncWireTest, TwoReloadsInOneFrameSendOneRequestAndAFailureIsLogged) {
  SignIn();
  LobbyParts parts = MakeLobby("Rae", "soldier_03");
  server->Reply("GET", "/profile", 500, R"({"ok":false,"error":"down"})");
  parts.sync->LoadRuntimeProfile();
  // Returns at once, because the first call has already set the loading flag.
  parts.sync->LoadRuntimeProfile();
  // The flag is still up after both calls, since the reply needs later frames.
  EXPECT_TRUE(parts.sync->IsLoading());
  ASSERT_TRUE(RunUntil([&] { return !parts.sync->IsLoading(); }, 5.0));
  EXPECT_EQ(server->Count("GET", "/profile"), 1);
  EXPECT_TRUE(log().Contains(R"(ZOR profile load failed: {"ok":false,"error":"down"})", engine::LogType::Warning));

  // Once finished, a reload goes out again; without a session it is a quiet no-op.
  server->Reply("GET", "/profile", 200, R"({"profile":{"display_name":"Nova","character_id":"soldier_06"}})");
  parts.sync->LoadRuntimeProfile();
  ASSERT_TRUE(RunUntil([&] { return !parts.sync->IsLoading(); }, 5.0));
  EXPECT_EQ(parts.lobby->DisplayName(), "Nova");
  QamGameSession::ClearToken();
  // Without a token the load gives false before reaching the store, and the routine still lowers
  // its flag.
  parts.sync->LoadRuntimeProfile();
  RunFor(0.5);
  // The two requests are the failed reload and the one that brought "Nova".
  EXPECT_EQ(server->Count("GET", "/profile"), 2);
  EXPECT_FALSE(parts.sync->IsLoading());
}

}  // namespace
}  // namespace Zor::Backend
