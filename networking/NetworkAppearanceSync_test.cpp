/*
 * Tests the appearance sync at two levels. The first fixture uses a fake transport, which records
 * what is sent and lets a test raise received events directly, to check when the local loadout
 * goes out and how received ones wait for a proxy. The second runs the real transport against a
 * relay and game API on the loopback address, with other players as test peers. Both author the
 * component through `AddSync`, make remote bodies with `SpawnProxy` and read the result with
 * `Worn`.
 */
#include "networking/NetworkAppearanceSync.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "backend/LobbyState.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/SupabaseSession.h"
#include "content/CharacterContent.h"
#include "content/NetworkContent.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/WallClockWait.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/relay/testing/RelayTestHarness.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "presentation/environment/StarterProceduralCharacterVisual.h"

namespace Zor::Networking {
namespace {

using Presentation::CosmeticLoadout;
using Presentation::CosmeticSlot;
using Presentation::ModularCharacterCosmetics;

// An empty result means that the slot holds nothing or that there is no body, so a test that needs
// the difference must check the body itself.
std::string Worn(const ModularCharacterCosmetics* body, CosmeticSlot slot) {
  auto definition = body ? body->EquippedDefinition(slot) : nullptr;
  return definition ? definition->itemId : std::string();
}

/// The sync authored into a scene: its references are set before it wakes.
NetworkAppearanceSync* AddSync(engine::Behaviour* transport, std::shared_ptr<Presentation::CosmeticCatalog> catalog,
                               bool withBackend = true) {
  auto* go = engine::GameObject::Create("NetworkAppearanceSync");
  // `Awake` reads `transportBehaviour` only once. On an active object it would run during
  // `AddComponent`, before the reference is set, and the sync would stay without a transport.
  go->SetActive(false);
  auto* sync = go->AddComponent<NetworkAppearanceSync>().get();
  sync->transportBehaviour = transport;
  if (withBackend) sync->cosmeticsBackend = go->AddComponent<Backend::SupabaseCosmeticsClient>();
  sync->catalog = std::move(catalog);
  go->SetActive(true);
  return sync;
}

/// A remote player made from the content's template, showing `playerId`.
RemotePlayerProxy* SpawnProxy(const std::string& playerId) {
  // Needs the network content to be registered, since the template is looked up by its resource
  // path.
  auto* go = engine::Instantiate(engine::Resources::LoadTemplate(Content::kRemotePlayerPath));
  auto* proxy = go->GetComponent<RemotePlayerProxy>();
  proxy->Initialize(playerId);
  return proxy;
}

// Only torso and legs are chosen here; the other four slots keep the defaults of
// `CosmeticLoadout`, which is where the expected "head_default" and "face_none" come from.
NetworkAppearanceEvent Appearance(const std::string& playerId, const char* torso, const char* legs = "legs_sand") {
  NetworkAppearanceEvent evt;
  evt.playerId = playerId;
  evt.characterId = "soldier_03";
  evt.loadout = CosmeticLoadout{};
  evt.loadout->torsoItemId = torso;
  evt.loadout->legsItemId = legs;
  return evt;
}

class NetworkAppearanceSyncTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The content has to be registered before the catalog can be loaded from its path.
    Content::RegisterCharacterContent();
    Content::RegisterNetworkContent();
    catalog = engine::Resources::Load<Presentation::CosmeticCatalog>(Content::kStarterCosmeticCatalogPath);
    transport = engine::GameObject::Create("Transport")->AddComponent<testing::FakeNetworkTransport>().get();
  }
  std::shared_ptr<Presentation::CosmeticCatalog> catalog;
  testing::FakeNetworkTransport* transport = nullptr;
};

TEST_F(NetworkAppearanceSyncTest, TheLocalAppearanceIsSentOnceConnectedAndSignedIn) {
  // The session below is saved without a game API session, so the loadout comes from this device
  // preference.
  engine::PlayerPrefs::SetString("zor.wardrobe.torso", "torso_night");
  auto* sync = AddSync(transport, catalog);
  auto* lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  lobby->SetCharacter("soldier_04");
  // The conditions are met one at a time, with frames in between: first neither, then signed in,
  // then connected as well. A send that ignored one of them would show up early.
  RunFor(0.2);
  Backend::SupabaseSession::Save("token", "", "user-1");
  RunFor(0.2);
  EXPECT_FALSE(sync->LocalSent()) << "not connected yet";
  transport->Connect("match-1", "user-1");
  RunFor(0.2);
  ASSERT_EQ(transport->appearances.size(), 1u);
  const auto& sent = transport->appearances[0];
  EXPECT_EQ(sent.playerId, "user-1");
  EXPECT_EQ(sent.characterId, "soldier_04");
  ASSERT_TRUE(sent.loadout);
  EXPECT_EQ(sent.loadout->torsoItemId, std::optional<std::string>("torso_night")) << "the device's loadout";
  EXPECT_NEAR(sent.timestamp, engine::Time::utcNow(), 0.5) << "UTC seconds";

  // A new connection must not cause another send, because the flag belongs to the component and
  // not to the connection.
  transport->Disconnect();
  transport->Connect("match-1", "user-1");
  RunFor(0.5);
  EXPECT_EQ(transport->appearances.size(), 1u) << "once per match scene";
}

TEST_F(NetworkAppearanceSyncTest, NothingIsSentSignedOutOrWithoutACosmeticsClient) {
  // Connected from the start, so the missing sign-in is the only thing that holds back a sync with
  // a client. This one lacks the client too, which is why signing in below still sends nothing.
  transport->Connect("match-1", "user-1");
  auto* withoutClient = AddSync(transport, catalog, false);
  RunFor(0.3);
  EXPECT_TRUE(transport->appearances.empty()) << "signed out";
  Backend::SupabaseSession::Save("token", "", "user-1");
  RunFor(0.3);
  EXPECT_FALSE(withoutClient->LocalSent());
  EXPECT_TRUE(transport->appearances.empty());

  // A component that is no transport: the cast in `Awake` fails and the reference is dropped.
  // Sign-in and cosmetics client are both present here, so the transport alone prevents the send.
  auto* other = engine::GameObject::Create("NotATransport")->AddComponent<Lobby::LobbyState>().get();
  auto* unusable = AddSync(other, catalog);
  EXPECT_EQ(unusable->Transport(), nullptr);
  RunFor(0.3);
  EXPECT_FALSE(unusable->LocalSent());
}

TEST_F(NetworkAppearanceSyncTest, AFailedLoadIsLoggedAndNotTriedAgain) {
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, "http://127.0.0.1:1");
  Backend::QamApiUser user;
  user.id = "user-1";
  Backend::QamGameSession::Save("token", user);  // the game API is asked, and cannot be reached
  transport->Connect("match-1", "user-1");
  auto* sync = AddSync(transport, catalog);
  ASSERT_TRUE(RunUntil([&] { return log().Contains("ZOR Network: the local appearance could not be loaded"); }, 15.0));
  // Another second of frames gives a retry the chance to appear; the count below would then exceed
  // one.
  RunFor(1.0);
  EXPECT_TRUE(sync->LocalSent());
  EXPECT_TRUE(transport->appearances.empty());
  EXPECT_EQ(log().CountContaining("ZOR Network: the local appearance could not be loaded"), 1);
}

TEST_F(NetworkAppearanceSyncTest, ReceivedAppearancesWaitForTheProxyAndTheNewestWins) {
  Backend::SupabaseSession::Save("token", "", "me");
  auto* sync = AddSync(transport, catalog);
  // Dropped at once: a blank or own id, or no loadout.
  auto noLoadout = Appearance("rival", "torso_sand");
  noLoadout.loadout.reset();
  // The blank ids cover both the empty text and pure white space, and "me" is the signed-in user.
  // The last one has a valid id, so only its missing loadout can reject it.
  for (const auto& dropped :
       {Appearance("", "torso_sand"), Appearance(" \t", "torso_sand"), Appearance("me", "torso_sand"), noLoadout}) {
    transport->AppearanceReceived.Raise(dropped);
  }
  EXPECT_EQ(sync->PendingCount(), 0u);

  transport->AppearanceReceived.Raise(Appearance("rival", "torso_sand"));
  // Replaces the first event under the same id. The unknown legs item serves as a marker: had the
  // first event been applied too, its "legs_sand" would be worn at the end.
  transport->AppearanceReceived.Raise(Appearance("rival", "torso_night", "legs_unknown"));
  RunFor(0.5);
  EXPECT_EQ(sync->PendingCount(), 1u) << "no proxy yet";

  RemotePlayerProxy* proxy = SpawnProxy("rival");
  // Read before the frame that applies the event, and still valid afterwards because dressing
  // changes the same component.
  auto* body = proxy->GetComponentInChildren<ModularCharacterCosmetics>(true);
  ASSERT_NE(body, nullptr);
  Step();
  EXPECT_EQ(sync->PendingCount(), 0u) << "applied in the first frame after the proxy exists";
  EXPECT_EQ(Worn(body, CosmeticSlot::Torso), "torso_night") << "only the newest";
  EXPECT_EQ(Worn(body, CosmeticSlot::Head), "head_default");
  EXPECT_EQ(Worn(body, CosmeticSlot::Legs), "") << "an id the catalog lacks leaves the slot unchanged";

  // With the proxy present an event waits only until the next `Update`, and replaces what is worn
  // in the slots whose items the catalog knows.
  transport->AppearanceReceived.Raise(Appearance("rival", "torso_sand", "legs_unknown"));
  Step();
  EXPECT_EQ(Worn(body, CosmeticSlot::Torso), "torso_sand");
  EXPECT_EQ(Worn(body, CosmeticSlot::Face), "face_none");
}

TEST_F(NetworkAppearanceSyncTest, ProxiesWithoutACharacterToDressAndMissingCatalogs) {
  auto* sync = AddSync(transport, nullptr);
  // A proxy carrying only the retired procedural visual takes the appearance (which has no effect).
  auto* retired = engine::GameObject::Create("Retired");
  retired->AddComponent<RemotePlayerProxy>()->Initialize("old");
  engine::GameObject::Create("Visual", retired->transform())
      ->AddComponent<Presentation::StarterProceduralCharacterVisual>();
  // A bare proxy has nothing to dress: its appearance waits.
  engine::GameObject::Create("Bare")->AddComponent<RemotePlayerProxy>()->Initialize("bare");
  // Without a catalog a dressable proxy's appearance is consumed without any effect.
  auto* modular = SpawnProxy("modular");
  // One event for each branch of `ApplyPending`: "old" goes to the procedural visual, "bare" has
  // neither kind of body and is kept, and "modular" reaches `Apply`, which returns at once without
  // a catalog. That leaves one of the three pending.
  for (const char* id : {"old", "bare", "modular"}) transport->AppearanceReceived.Raise(Appearance(id, "torso_sand"));
  Step();
  EXPECT_EQ(sync->PendingCount(), 1u);
  EXPECT_EQ(Worn(modular->GetComponentInChildren<ModularCharacterCosmetics>(true), CosmeticSlot::Torso), "");
  RemotePlayerProxy* found = nullptr;
  EXPECT_TRUE(RemotePlayerProxy::TryFind("bare", found));
  // The pointer still holds the bare proxy from the successful search, so the null check below
  // proves that a failed search resets it.
  EXPECT_FALSE(RemotePlayerProxy::TryFind(" ", found));
  EXPECT_EQ(found, nullptr);
}

// ---- through the real relay ----

/// The game API and the match relay on 127.0.0.1 (wss with the test CA), three guests matched into one room. The
/// client under test is this application: its transport, its cosmetics client (on the same game API) and the sync;
/// the other players are relay test peers.
class AppearanceOnTheRelayTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The servers come up first because the trust store and the API origin set below are taken
    // from them.
    harness = std::make_unique<Relay::Testing::RelayTestHarness>(3);
    room = harness->MatchGuests(3);
    ASSERT_FALSE(room.id.empty());
    engine::TrustStore::SetCaFile(harness->CaFile());
    engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, harness->ApiOrigin());
    Content::RegisterCharacterContent();
    Content::RegisterNetworkContent();
  }
  void TearDown() override {
    // The engine side is torn down while the servers still run, so the client's objects do not
    // outlive the relay they are connected to.
    EngineTest::TearDown();
    harness.reset();
  }
  const Relay::Testing::RelayTestHarness::TestPlayer& Player(int i) {
    return room.players[static_cast<std::size_t>(i)];
  }
  /// Signs this application in as player `i`, connects a transport and adds the sync with it.
  /// `beforeConnect` sees the transport before it connects (a replay may be taken in the frame the link comes up).
  NetworkAppearanceSync* JoinAs(int i, const std::function<void(CloudflareWebSocketTransport&)>& beforeConnect = {}) {
    Backend::QamApiUser user;
    user.id = Player(i).userId;
    user.username = Player(i).username;
    Backend::QamGameSession::Save(Player(i).token, user);
    auto* go = engine::GameObject::Create("CloudflareMatchTransport");
    transport = go->AddComponent<CloudflareWebSocketTransport>().get();
    EXPECT_TRUE(transport->ConfigureRelayBaseUrl(harness->RelayBaseUrl()));
    if (beforeConnect) beforeConnect(*transport);
    // The sync listens before the connection opens: the relay replays what others sent as soon as it has joined.
    auto* sync = AddSync(transport,
                         engine::Resources::Load<Presentation::CosmeticCatalog>(Content::kStarterCosmeticCatalogPath));
    transport->Connect(room.id, Player(i).userId);
    EXPECT_TRUE(RunUntil([&] { return transport->IsConnected(); }));
    return sync;
  }
  /// Frames with the relay's clock moving on.
  bool RunRelayUntil(const std::function<bool()>& done) {
    // The condition is evaluated repeatedly while frames run, and each evaluation moves the
    // relay's clock on by 20 ms. The clock does not advance by itself in these tests, so a plain
    // `RunUntil` would leave it standing.
    return RunUntil(
        [&] {
          harness->clock().AdvanceMs(20);
          return done();
        },
        15.0);
  }
  std::unique_ptr<Relay::Testing::RelayTestHarness> harness;
  Relay::Testing::RelayTestHarness::MatchedRoom room;
  CloudflareWebSocketTransport* transport = nullptr;
};

TEST_F(AppearanceOnTheRelayTest, TheEquippedLoadoutGoesOutOnceWithTheDefaultSoldierWithoutALobby) {
  const auto& me = Player(0);
  // Stored under this player's own token before joining, because the sync loads the loadout only
  // once, soon after the connection is up.
  ASSERT_EQ(harness->api()
                .Post("/cosmetics/equipped",
                      {{"head_item_id", "head_sand"},
                       {"face_item_id", "face_ice"},
                       {"torso_item_id", "torso_night"},
                       {"legs_item_id", "legs_default"},
                       {"backpack_item_id", "backpack_rescue"},
                       {"parachute_item_id", "parachute_sand"}},
                      me.token)
                .status,
            200);
  // The observer joins first, so it is already in the room when the appearance is sent. Status 101
  // is the HTTP answer that accepts a WebSocket upgrade.
  auto peer = harness->Join(Player(1), room.id);
  ASSERT_EQ(peer->status(), 101);
  auto* sync = JoinAs(0);
  ASSERT_TRUE(RunRelayUntil([&] { return !peer->received().Records<NetworkAppearanceEvent>("appearance").empty(); }));
  const auto got = peer->received().Records<NetworkAppearanceEvent>("appearance").at(0);
  EXPECT_EQ(got.playerId, me.userId);
  // No `LobbyState` exists in this test, so the sync falls back to the default character id.
  EXPECT_EQ(got.characterId, "soldier_02");
  ASSERT_TRUE(got.loadout);
  EXPECT_EQ(got.loadout->headItemId, std::optional<std::string>("head_sand")) << "the game API's loadout";
  EXPECT_EQ(got.loadout->backpackItemId, std::optional<std::string>("backpack_rescue"));
  EXPECT_TRUE(sync->LocalSent());
  for (int i = 0; i < 120; ++i) {  // two more seconds of frames: still once
    // Adds up to 120 × 20 = 2400 ms on the relay's clock.
    harness->clock().AdvanceMs(20);
    Step();
  }
  // Expected to time out: a true result would mean that a second appearance reached the peer
  // within 300 ms of real time.
  EXPECT_FALSE(peer->WaitFor(
      [](const auto& log) { return log.template Records<NetworkAppearanceEvent>("appearance").size() > 1; },
      std::chrono::milliseconds(300)));
}

TEST_F(AppearanceOnTheRelayTest, ALateJoinerIsDressedOnceTheSendersProxyExistsWithTheNewestLoadout) {
  const auto& sender = Player(1);
  auto peer = harness->Join(sender, room.id);
  ASSERT_EQ(peer->status(), 101);
  peer->Send("appearance", Appearance(sender.userId, "torso_sand"));
  // The peer's send is taken on the relay's own thread: wait for it there, without running frames. The relay may not
  // have made the room yet when the upgrade has been answered.
  ASSERT_TRUE(engine::testing::WaitOnWallClock([&] {
    const auto relayRoom = harness->relay().Room(room.id);
    return relayRoom && relayRoom->Counters().received() >= 1;
  }));

  // Records what the transport delivers, independently of the sync. The test can then wait for an
  // arrival even though the sync's pending count stays at one throughout.
  std::string lastTorso;
  auto* sync = JoinAs(0, [&](CloudflareWebSocketTransport& t) {  // joins after the sender: its appearance is replayed
    t.AddAppearanceReceived([&](const NetworkAppearanceEvent& e) {
      if (e.loadout) lastTorso = e.loadout->torsoItemId.value_or("");
    });
  });
  ASSERT_TRUE(RunRelayUntil([&] { return lastTorso == "torso_sand"; }));
  EXPECT_EQ(sync->PendingCount(), 1u);
  peer->Send("appearance", Appearance(sender.userId, "torso_night", "legs_unknown"));
  ASSERT_TRUE(RunRelayUntil([&] { return lastTorso == "torso_night"; })) << "the second one, live";
  // The second event took the place of the first under the sender's id, so the count does not
  // grow.
  EXPECT_EQ(sync->PendingCount(), 1u) << "still waiting for the proxy";

  RemotePlayerProxy* proxy = SpawnProxy(sender.userId);
  // One frame is enough, since `Update` looks for the proxy of a waiting event each time it runs.
  Step();
  auto* body = proxy->GetComponentInChildren<ModularCharacterCosmetics>(true);
  EXPECT_EQ(sync->PendingCount(), 0u);
  EXPECT_EQ(Worn(body, CosmeticSlot::Torso), "torso_night");
  EXPECT_EQ(Worn(body, CosmeticSlot::Backpack), "backpack_default");
  // The replayed event carried "legs_sand". An empty slot therefore shows that it was overwritten
  // while waiting and never applied, and that the unknown item of the newer one was skipped.
  EXPECT_EQ(Worn(body, CosmeticSlot::Legs), "");
}

}  // namespace
}  // namespace Zor::Networking
