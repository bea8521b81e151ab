/*
 * Checks the cosmetics client twice over: against the game API service, and against a scripted
 * server that can send malformed or failing replies. Both fixtures put the client on a new game
 * object and expose Until, which the shared Finish helper uses to run a task to its end. The tests
 * then compare the task's result with PlayerPrefs, the local wardrobe and the requests the server
 * saw.
 */
#include "backend/SupabaseCosmeticsClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/QamGameSession.h"
#include "backend/QamReply.h"
#include "backend/service/GameApi.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/core/PlayerPrefs.h"
#include "presentation/characters/StarterCosmeticCatalog.h"
#include "presentation/characters/StarterWardrobeRuntime.h"

namespace Zor::Backend {
namespace {

using Presentation::CosmeticLoadout;
using Presentation::StarterWardrobeRuntime;

// The expected owned set is built from the catalog alone, so an exact match with LoadOwnedAsync
// also proves that the six default loadout ids are in the catalog.
std::set<std::string> StarterIds() {
  const auto ids = Presentation::StarterCosmeticCatalog::AllItemIds();
  return {ids.begin(), ids.end()};
}

// Runs a client task to its end; the failure text when it failed.
template <class Fixture, class T>
std::optional<std::string> Finish(Fixture& fixture, engine::Component* owner, engine::Task<T>& task) {
  // The task has to be started with an owner before waiting; Until then runs the fixture until the
  // task completes or the time limit is reached.
  task.Start(owner);
  EXPECT_TRUE(fixture.Until([&] { return task.IsCompleted(); }));
  if (!task.IsFaulted()) return std::nullopt;
  try {
    // Only QamRequestError becomes a text. Another exception type leaves Finish and fails the
    // test, so a wrong error type cannot pass as an expected failure.
    std::rethrow_exception(task.Exception());
  } catch (const QamRequestError& e) {
    return std::string(e.what());
  }
}

// The cosmetics client against the real game API service.
class CosmeticsServiceTest : public Testing::GameApiFixture {
 protected:
  void SetUp() override {
    GameApiFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<SupabaseCosmeticsClient>().get();
  }

 public:
  // Public because Finish is a free template and cannot reach protected members of the fixture.
  bool Until(const std::function<bool()>& p) { return RunUntil(p, 15.0); }

 protected:
  // Each call makes a new player and replaces the saved session, so calling it twice in a test
  // switches the client to a player without a stored loadout.
  Service::Testing::TestPlayer SignIn() {
    auto player = api->NewPlayer();
    QamApiUser user;
    user.id = player.userId;
    user.username = player.username;
    QamGameSession::Save(player.token, user);
    return player;
  }
  SupabaseCosmeticsClient* client = nullptr;
};

// Covers the three operations without a session: the starter set, a save and load through the
// device, and a save of no loadout.
TEST_F(CosmeticsServiceTest, SignedOutAnswersFromTheDeviceWithoutARequest) {
  auto owned = client->LoadOwnedAsync();
  ASSERT_EQ(Finish(*this, client, owned), std::nullopt);
  EXPECT_EQ(owned.Result(), StarterIds()) << "exactly the starter items";

  CosmeticLoadout chosen;
  chosen.headItemId = "head_sand";
  auto save = client->SaveEquippedAsync(chosen);
  ASSERT_EQ(Finish(*this, client, save), std::nullopt);
  EXPECT_EQ(engine::PlayerPrefs::GetString("zor.wardrobe.head"), "head_sand");
  auto equipped = client->LoadEquippedAsync();
  ASSERT_EQ(Finish(*this, client, equipped), std::nullopt);
  // The whole loadout is compared, so the five slots left at their defaults must survive the
  // device round trip as well as the chosen head.
  EXPECT_EQ(equipped.Result(), chosen);

  auto nothing = client->SaveEquippedAsync(std::nullopt);
  ASSERT_EQ(Finish(*this, client, nothing), std::nullopt);
  // Gives a request sent by mistake time to reach the service before the log is checked; an
  // immediate check could pass too early.
  RunFor(0.3);
  EXPECT_TRUE(api->Logs().empty()) << "nothing was sent";
}

// Follows one player through grant, save and reload, with a second player in between to show that
// a reply without a loadout writes nothing.
TEST_F(CosmeticsServiceTest, ServerLoadoutIsStoredOnTheDeviceAndGrantedItemsAreOwned) {
  const auto player = SignIn();
  // Granted straight in the service, so the id can reach the owned set only through the server's
  // reply.
  api->Host().Api().Cosmetics().Grant(player.userId, "head_gold", "head");

  auto owned = client->LoadOwnedAsync();
  ASSERT_EQ(Finish(*this, client, owned), std::nullopt);
  auto expected = StarterIds();
  expected.insert("head_gold");
  EXPECT_EQ(owned.Result(), expected);

  CosmeticLoadout chosen;
  chosen.headItemId = "head_gold";
  chosen.torsoItemId = "torso_night";
  auto save = client->SaveEquippedAsync(chosen);
  ASSERT_EQ(Finish(*this, client, save), std::nullopt);
  // Reads the row back with the player's own token and without the client, which proves that the
  // upload arrived and not just the device write.
  auto stored = api->Get("/cosmetics/equipped", player.token);
  EXPECT_EQ(stored.body["loadout"]["head_item_id"], "head_gold");
  EXPECT_EQ(stored.body["loadout"]["torso_item_id"], "torso_night");

  // Another device of the same player: nothing local yet, the server's row comes down and is kept.
  for (const char* slot : {"head", "face", "torso", "legs", "backpack", "parachute"}) {
    // The save above also filled these keys. Left in place, they would make the next load return
    // the earlier choice instead of the defaults.
    engine::PlayerPrefs::DeleteKey(std::string(StarterWardrobeRuntime::Prefix) + slot);
  }
  SignIn();  // a fresh player has no row: the device copy (defaults) comes back and nothing is written
  auto fresh = client->LoadEquippedAsync();
  ASSERT_EQ(Finish(*this, client, fresh), std::nullopt);
  // A default loadout is what LoadLocal gives with the slots deleted; the absent key below shows
  // that this fallback was returned without being saved.
  EXPECT_EQ(fresh.Result(), CosmeticLoadout{});
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("zor.wardrobe.head"));

  QamApiUser user;
  user.id = player.userId;
  // Back to the first player by reusing the token. The device is still bare here, so the loadout
  // that follows has to come from the server.
  QamGameSession::Save(player.token, user);
  auto loaded = client->LoadEquippedAsync();
  ASSERT_EQ(Finish(*this, client, loaded), std::nullopt);
  EXPECT_EQ(loaded.Result(), chosen);
  EXPECT_EQ(engine::PlayerPrefs::GetString("zor.wardrobe.head"), "head_gold") << "stored on the device";
  EXPECT_EQ(StarterWardrobeRuntime::LoadLocal(), chosen);
}

// The service rejects the item, yet the choice stays on the device and is what a signed-out load
// returns afterwards.
TEST_F(CosmeticsServiceTest, RefusedSaveFailsAndKeepsTheDeviceCopy) {
  SignIn();
  CosmeticLoadout chosen;
  chosen.backpackItemId = "backpack_not_owned";
  auto save = client->SaveEquippedAsync(chosen);
  const auto failure = Finish(*this, client, save);
  ASSERT_TRUE(failure);
  // Searches for the error code within the text, since the failure carries the reply body and not
  // just the code.
  EXPECT_NE(failure->find("invalid_item"), std::string::npos) << *failure;
  EXPECT_EQ(StarterWardrobeRuntime::LoadLocal(), chosen) << "the device was written first";

  // Without a token LoadEquippedAsync takes its local branch, so the result shows the device copy
  // and not a server answer.
  QamGameSession::ClearToken();
  auto later = client->LoadEquippedAsync();
  ASSERT_EQ(Finish(*this, client, later), std::nullopt);
  EXPECT_EQ(later.Result(), chosen);
}

// Replies the real service never gives.
class CosmeticsWireTest : public Testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<SupabaseCosmeticsClient>().get();
    SignIn("tok-3");
  }

 public:
  bool Until(const std::function<bool()>& p) { return RunUntil(p, 12.0); }

 protected:
  SupabaseCosmeticsClient* client = nullptr;
};

// Each body arrives with status 200, so what varies is parsing and filtering; the last request
// shows that a failed transfer is treated differently from an unusable reply.
TEST_F(CosmeticsWireTest, OwnedRepliesAddOnlyNewNonBlankIds) {
  struct Case {
    std::string body;
    std::set<std::string> extra;
  };
  // In the first case head_default is already a starter, the blank ids are dropped and the
  // repeated hat_rare collapses in the set, leaving one extra id. Its false ok changes nothing.
  // The other bodies give no usable items, so they add none.
  const Case cases[] = {{R"({"ok":false,"items":["head_default"," ","","hat_rare","hat_rare"]})", {"hat_rare"}},
                        {"{}", {}},
                        {"", {}},
                        {"[1,2]", {}},
                        {R"({"items":null})", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server->Reply("GET", "/cosmetics/owned", 200, c.body);
    auto owned = client->LoadOwnedAsync();
    ASSERT_EQ(Finish(*this, client, owned), std::nullopt);
    auto expected = StarterIds();
    expected.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(owned.Result(), expected);
  }
  EXPECT_EQ(server->Requests().back().Header("authorization"), "Bearer tok-3");

  server->Reply("GET", "/cosmetics/owned", 503, "");
  auto failed = client->LoadOwnedAsync();
  EXPECT_EQ(Finish(*this, client, failed), std::optional<std::string>("HTTP/1.1 503 Service Unavailable"))
      << "a failed transfer fails the task: no starter set then";
}

// Three replies without a usable loadout must leave the device keys absent; a partial loadout must
// then be stored.
TEST_F(CosmeticsWireTest, EquippedWithoutALoadoutIsTheUntouchedDeviceCopy) {
  for (const std::string body : {R"({"ok":true})", R"({"loadout":null})", "not json"}) {
    SCOPED_TRACE(body);
    server->Reply("GET", "/cosmetics/equipped", 200, body);
    auto equipped = client->LoadEquippedAsync();
    ASSERT_EQ(Finish(*this, client, equipped), std::nullopt);
    EXPECT_EQ(equipped.Result(), CosmeticLoadout{});
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("zor.wardrobe.face")) << "not written";
  }
  server->Reply("GET", "/cosmetics/equipped", 200, R"({"loadout":{"face_item_id":"face_ice","legs_item_id":""}})");
  auto equipped = client->LoadEquippedAsync();
  ASSERT_EQ(Finish(*this, client, equipped), std::nullopt);
  EXPECT_EQ(equipped.Result().faceItemId, std::optional<std::string>("face_ice"));
  // Read back from the device on purpose: FromRow left the missing ids null, and it is the local
  // load that fills such a slot with its starter.
  const CosmeticLoadout local = StarterWardrobeRuntime::LoadLocal();
  EXPECT_EQ(local.faceItemId, std::optional<std::string>("face_ice"));
  EXPECT_EQ(local.legsItemId, std::optional<std::string>("")) << "an empty id is stored as it is";
  EXPECT_EQ(local.headItemId, std::optional<std::string>("head_default")) << "a missing id is the slot's starter";
}

// Checks the exact body of a successful upload, then repeats the save with the server stopped.
TEST_F(CosmeticsWireTest, SaveSendsSnakeCaseKeysAndAFailedUploadKeepsTheDeviceCopy) {
  server->Reply("POST", "/cosmetics/equipped", 200, "{}");
  CosmeticLoadout chosen;
  chosen.parachuteItemId = "parachute_night";
  auto save = client->SaveEquippedAsync(chosen);
  ASSERT_EQ(Finish(*this, client, save), std::nullopt);
  const auto sent = server->Requests("POST", "/cosmetics/equipped");
  ASSERT_EQ(sent.size(), 1u);
  // Compared as text, so the order of the keys counts too: it must follow the field order in
  // LoadoutRow's ZOR_RECORD. The five untouched slots are sent with their default ids, not left
  // out.
  EXPECT_EQ(sent[0].body, nlohmann::ordered_json({{"head_item_id", "head_default"},
                                                  {"face_item_id", "face_none"},
                                                  {"torso_item_id", "torso_default"},
                                                  {"legs_item_id", "legs_default"},
                                                  {"backpack_item_id", "backpack_default"},
                                                  {"parachute_item_id", "parachute_night"}})
                              .dump());
  EXPECT_EQ(sent[0].Header("content-type"), "application/json");

  server->Stop();
  // A second change makes the final check meaningful: the device must hold head_night together
  // with parachute_night, which the first save did not write.
  chosen.headItemId = "head_night";
  auto offline = client->SaveEquippedAsync(chosen);
  const auto failure = Finish(*this, client, offline);
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->empty()) << "the connection error";
  EXPECT_EQ(StarterWardrobeRuntime::LoadLocal(), chosen);
}

}  // namespace
}  // namespace Zor::Backend
