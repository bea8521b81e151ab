/*
 * Checks the combat trial arena in two settings. The first fixture attaches it with no transport
 * and feeds it hand-built states, so figures, loot labels, pickup reach and pitch can be checked
 * without a network. The second starts a game API and a relay in a harness, drives the arena
 * through its buttons and contacts, and compares its screen with what the relay's own room holds.
 * The relay works on its own threads and on a clock the tests move by hand, so those tests wait on
 * a condition before they read a number, and advance the clock whenever the relay has to simulate.
 */
#include "networking/QamAuthorityTrialRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/QamMatchRoomClient.h"
#include "backend/SupabaseSession.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/TextMesh.h"
#include "engine/net/TrustStore.h"
#include "engine/os/Platform.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkAuthoritativeCombatDriver.h"
#include "networking/NetworkCombatInput.h"
#include "networking/relay/RelayCombatRoom.h"
#include "networking/relay/testing/RelayTestHarness.h"

namespace Zor::Networking {
namespace {

using engine::Vector3;

// A missing object, or one without a Text, gives a marker with its name instead of an empty
// string. A check for "" therefore can't pass just because the label isn't there, and the failure
// output names it.
std::string TextOf(std::string_view name) {
  engine::GameObject* go = engine::GameObject::Find(name);
  auto* text = go ? go->GetComponent<engine::Text>() : nullptr;
  return text ? text->text() : "<missing " + std::string(name) + ">";
}

// Health follows `alive` (100 or 0) so the two never contradict each other, while `connected` is
// set separately: a player can be alive yet disconnected.
NetworkServerCombatPlayer Fighter(std::string id, Vector3 position, bool alive = true, bool connected = true) {
  NetworkServerCombatPlayer p;
  p.playerId = std::move(id);
  p.position = position;
  p.health = alive ? 100.0f : 0.0f;
  p.alive = alive;
  p.connected = connected;
  return p;
}

// The ruleset is filled in because the arena ignores states of any other one. Leaving out the loot
// gives an empty list, which the arena takes as "no loot left", not as "loot unchanged".
NetworkServerCombatState StateOf(int version, std::vector<NetworkServerCombatPlayer> players,
                                 std::vector<NetworkServerLoot> loot = {}) {
  NetworkServerCombatState s;
  s.ruleset = "combat_v1";
  s.version = version;
  s.players = std::move(players);
  s.loot = std::move(loot);
  return s;
}

// ---- the arena without a relay: views, labels, reach, look ----

class AuthorityTrialArenaTest : public engine::testing::EngineTest {
 protected:
  // Desktop input is switched off before the first frame, so no real mouse or keyboard state gets
  // in. "me" is the id by which later states mark the local player; the null transport means
  // nothing is ever sent or received.
  void SetUp() override {
    EngineTest::SetUp();
    runtime = engine::GameObject::Create("AuthorityTrialRuntime")->AddComponent<QamAuthorityTrialRuntime>().get();
    runtime->ReadDesktopInput = false;
    Step();
    runtime->Attach(nullptr, "me", "ROOM1");
  }
  void TearDown() override {
    EngineTest::TearDown();
    engine::Resources::Clear();
  }
  // Borrowed: the component belongs to its game object and isn't deleted by the fixture.
  QamAuthorityTrialRuntime* runtime = nullptr;
};

TEST_F(AuthorityTrialArenaTest, FiguresAndLootLabelsFollowTheStates) {
  ASSERT_NE(engine::GameObject::Find("AuthorityArena"), nullptr);
  ASSERT_NE(engine::GameObject::Find("AuthorityLocalPlayer"), nullptr);
  EXPECT_FALSE(engine::GameObject::Find("RoomControls")) << "hidden once attached";
  // One player for each case: local, alive, dead but connected, and alive but disconnected. Of the
  // four, a and b should get a figure.
  runtime->ApplyState(StateOf(1,
                              {Fighter("me", {0, 0, 0}), Fighter("a", {5, 0, 5}), Fighter("b", {-5, 0, 5}, false),
                               Fighter("c", {3, 0, -3}, true, false)},
                              {{"ammo-1", "ammo", 30, {1, 0, 2}}, {"med-1", "medkit", 1, {-2, 0, 1}}}));
  EXPECT_EQ(runtime->RemoteCount(), 2) << "the local player and the disconnected one get no figure";
  ASSERT_TRUE(runtime->Remotes().count("a") && runtime->Remotes().count("b"));
  // Both pointers are taken once, and a's is read again after the second state. That holds only
  // while a player who stays in the states keeps the same figure instead of getting a new one.
  engine::GameObject* a = runtime->Remotes().at("a").root.get();
  engine::GameObject* b = runtime->Remotes().at("b").root.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name(), "Remote_a");
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf()) << "a dead player's figure is hidden but kept";
  EXPECT_NE(a->GetComponent<engine::BoxCollider>(), nullptr);
  ASSERT_EQ(runtime->VisibleLootCount(), 2);
  engine::GameObject* ammo = runtime->LootViews().at("ammo-1").get();
  engine::GameObject* med = runtime->LootViews().at("med-1").get();
  EXPECT_EQ(ammo->name(), "AmmoLoot");
  // The ammo label shows the amount from the state, the medkit label leaves its 1 out. Both items
  // lie at height 0 in the state, so the heights 0.3 and 0.7 come from the arena.
  EXPECT_EQ(ammo->GetComponent<engine::TextMesh>()->text(), "5.45 AMMO +30");
  EXPECT_NEAR(ammo->transform()->position().y, 0.3f, 1e-4);
  EXPECT_EQ(med->name(), "MedicalLoot");
  EXPECT_EQ(med->GetComponent<engine::TextMesh>()->text(), "MEDKIT");
  EXPECT_NEAR(med->transform()->position().y, 0.7f, 1e-4);

  // A moves; the figure glides towards the new position over the frames.
  runtime->ApplyState(StateOf(2, {Fighter("me", {0, 0, 0}), Fighter("a", {9, 0, 5}), Fighter("b", {-5, 0, 5}, false)},
                              {{"ammo-1", "ammo", 30, {1, 0, 2}}}));
  // The state only sets the target. The 4 m from x = 5 to x = 9 are covered by the following
  // frames and must be down to a centimetre after one second.
  RunFor(1.0);
  EXPECT_NEAR(a->transform()->position().x, 9.0f, 0.01f);
  EXPECT_EQ(runtime->VisibleLootCount(), 1) << "taken loot loses its label";

  // b leaves the state (and a is no longer connected): both figures go; no loot list clears every label.
  runtime->ApplyState(StateOf(3, {Fighter("me", {0, 0, 0}), Fighter("a", {9, 0, 5}, true, false)}));
  // A frame runs before the lookup by name, so that a removed figure has left the scene by then.
  Step();
  EXPECT_EQ(runtime->RemoteCount(), 0);
  EXPECT_FALSE(engine::GameObject::Find("Remote_a"));
  EXPECT_EQ(runtime->VisibleLootCount(), 0);

  // Another ruleset is ignored.
  auto other = StateOf(4, {Fighter("me", {0, 0, 0}), Fighter("z", {1, 0, 1})});
  // Version 4 is newer than the last one and z is alive and connected, so the ruleset alone can
  // keep z from getting a figure.
  other.ruleset = "classic";
  runtime->ApplyState(other);
  EXPECT_EQ(runtime->RemoteCount(), 0);
}

// The reach constant is 2.001, a little over 2 m, so that rounding can't put loot at exactly 2 m
// out of reach, while 2.01 m still is.
TEST_F(AuthorityTrialArenaTest, LootIsWithinReachAtTwoMetresButNotAtTwoPointZeroOne) {
  struct Case {
    float distance;
    bool inReach;
  };
  int version = 1;
  // The case out of reach sits between two within reach, so the id and the hint must be cleared
  // and then come back, not merely be set once.
  for (const Case c : {Case{2.0f, true}, Case{2.01f, false}, Case{0.5f, true}}) {
    // The player stands at x = 10, so the distances count from the player and not from the origin.
    // The item 30 m away is listed first: picking the first entry instead of the nearest would
    // fail. The version rises each round so that no state looks older than the one before.
    runtime->Driver()->Apply(StateOf(version++, {Fighter("me", {10, 0, 10})},
                                     {{"far", "ammo", 30, {10 + 30.0f, 0, 10}}, {"loot", "ammo", 30, {10 + c.distance, 0, 10}}}));
    Step();
    EXPECT_EQ(runtime->NearestLootId(), c.inReach ? "loot" : "") << c.distance;
    EXPECT_EQ(TextOf("Hint"), c.inReach ? "PICK UP  (E)" : "") << c.distance;
  }
}

TEST_F(AuthorityTrialArenaTest, PitchStaysBetweenMinusTwentyFiveAndFifty) {
  // Large and small drags are mixed, and the limits are checked after each one, since a pitch
  // clamped only at the end of a drag could pass the limit in between.
  for (float pixels : {-5000.0f, 100.0f, 5000.0f, -40.0f}) {
    runtime->Look({10.0f, pixels});
    EXPECT_GE(runtime->Pitch(), -25.0f);
    EXPECT_LE(runtime->Pitch(), 50.0f);
  }
  // Positive pixels lower the pitch and negative ones raise it. 5000 is far more than the 75
  // degrees between the limits need, so the pitch must stop exactly on the limit.
  runtime->Look({0.0f, 5000.0f});
  EXPECT_EQ(runtime->Pitch(), -25.0f);
  runtime->Look({0.0f, -5000.0f});
  EXPECT_EQ(runtime->Pitch(), 50.0f);
  engine::Input::PressMouseButton(1);
  // The first frame gives the mouse a known position to start from; the second then sees a drag of
  // 4900 pixels with the button held. This covers the desktop path, which the direct calls to Look
  // pass by.
  engine::Input::SetMousePosition({100, 100});
  runtime->ReadDesktopInput = true;
  Step();
  engine::Input::SetMousePosition({100, 5000});
  Step();
  EXPECT_GE(runtime->Pitch(), -25.0f);
  EXPECT_LE(runtime->Pitch(), 50.0f);
  // The button state lives in the static Input class and not in the arena, so it is released by
  // hand.
  engine::Input::ReleaseMouseButton(1);
}

// ---- against the game API and the relay on 127.0.0.1 ----

class AuthorityTrialOnTheRelayTest : public engine::testing::EngineTest {
 protected:
  // The harness comes first because the CA file and both addresses are read from it. They have to
  // be in place before Open, as the arena may connect in its very first frame.
  void SetUp() override {
    EngineTest::SetUp();
    harness = std::make_unique<Relay::Testing::RelayTestHarness>(2);
    engine::TrustStore::SetCaFile(harness->CaFile());
    engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, harness->ApiOrigin());
    std::string relay = harness->RelayBaseUrl();
    // A base ending in "/" would give "//relay" in the path, so one trailing slash is dropped
    // before "/relay" is added. The empty check comes first because back() on an empty string is
    // undefined.
    if (!relay.empty() && relay.back() == '/') relay.pop_back();
    engine::PlayerPrefs::SetString(QamAuthorityTrialRuntime::kRelayUrlPreference, relay + "/relay");
    // The account exists at the API from here on, but the client has no session until a test calls
    // SignIn. The refusal test depends on that gap.
    me = harness->api().NewPlayer();
  }
  // The order matters: the peer and the scene with the arena's transport go while the relay is
  // still up, and the harness they talk to goes after them.
  void TearDown() override {
    peer.reset();
    EngineTest::TearDown();
    harness.reset();
    engine::Resources::Clear();
  }
  // Writes the player's token and id straight into both session stores, so no login request is
  // needed.
  void SignIn() {
    Backend::QamApiUser user;
    user.id = me.userId;
    user.username = me.username;
    Backend::QamGameSession::Save(me.token, user);
    Backend::SupabaseSession::Save(me.token, "", me.userId);
  }
  // Runs a single frame and doesn't call Attach, unlike the other fixture. Whether the arena is
  // attached afterwards depends on a stored trial room.
  void Open() {
    runtime = engine::GameObject::Create("AuthorityTrialRuntime")->AddComponent<QamAuthorityTrialRuntime>().get();
    runtime->ReadDesktopInput = false;
    Step();
  }
  /// Frames (the relay's clock keeping pace) until `done` holds.
  bool Run(const std::function<bool()>& done, float dt = 1.0f / 60.0f) {
    return RunUntil(
        [&] {
          // The clock takes whole milliseconds, so the frame length is rounded: 1/60 s becomes 17
          // ms, and 60 frames move the relay by 1020 ms. The advance sits in the condition, which
          // ties it to how often RunUntil asks.
          harness->clock().AdvanceMs(static_cast<std::int64_t>(std::lround(dt * 1000.0f)));
          return done();
        },
        15.0, dt);
  }
  /// Zero-length frames (no clock moves) until `done` holds, waiting for the relay's threads (bounded).
  bool Settle(const std::function<bool()>& done) {
    // The limit uses real time because zero-length frames leave the game time where it is, and a
    // limit in game time would never run out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      // Frames of zero length still let the engine work, but the arena's move interval can't
      // elapse in them. Waiting here therefore adds no moves to the ones being counted.
      Step(0.0f);
      std::this_thread::yield();
    }
    return true;
  }
  /// Until the relay has taken every move and shot the arena's driver numbered (those dropped unsent aside).
  bool CaughtUp() {
    return Settle([&] {
      return Own().moveSequence == runtime->Driver()->MoveSequence() &&
             Own().fireSequence == runtime->Driver()->FireSequence();
    });
  }
  // Reads the label the player sees. rfind with position 0 tests only the start of the text, so
  // "CONNECTING / DISCONNECTED" doesn't count as online.
  bool Online() const { return TextOf("Connection").rfind("ONLINE", 0) == 0; }
  std::shared_ptr<Relay::RelayCombatRoom> Combat() const { return harness->relay().CombatRoom(roomId()); }
  // A player the room doesn't know comes back as a default one, so a wait can go on asking. The
  // relay must already have the room, since the pointer from Combat() is used directly.
  NetworkServerCombatPlayer Own() const { return Combat()->Player(me.userId).value_or(NetworkServerCombatPlayer{}); }
  std::string roomId() const { return Backend::QamMatchRoomClient::LastRoom() ? Backend::QamMatchRoomClient::LastRoom()->id : ""; }
  /// A second player joins the trial room by its code and connects to the relay.
  void JoinPeer() {
    // The API has to admit the player by the room's code before the relay is joined by the room's
    // id. Status 101 is the HTTP answer that switches the connection to WebSocket.
    other = harness->api().NewPlayer();
    const auto& room = *Backend::QamMatchRoomClient::LastRoom();
    ASSERT_EQ(harness->api().Post("/rooms/join", {{"code", room.code}}, other.token).status, 200);
    peer = harness->Join(other, room.id);
    ASSERT_EQ(peer->status(), 101) << peer->error();
  }
  // Sends the shot as a raw message, without a second arena. The caller picks `seq` and must raise
  // it with each shot, as the tests wait for the relay to report that same number. The direction
  // need not have length 1.
  void PeerFire(int seq, Vector3 direction) {
    NetworkCombatInput input;
    input.playerId = other.userId;
    input.op = "fire";
    input.seq = seq;
    input.direction = direction;
    peer->Send("combat_input", input);
  }
  /// The trial room created by the arena's own button, connected and online.
  void CreateAndGoOnline() {
    // SignIn comes before the button is pressed, because creating a room without an account is
    // refused.
    SignIn();
    Open();
    ASSERT_TRUE(engine::testing::UITestDriver::Tap("CREATE TRIAL"));
    ASSERT_TRUE(Run([&] { return Online(); })) << TextOf("Connection");
  }

  std::unique_ptr<Relay::Testing::RelayTestHarness> harness;
  Backend::Service::Testing::TestPlayer me;
  Backend::Service::Testing::TestPlayer other;
  // Null in tests that never call JoinPeer.
  std::unique_ptr<Relay::Testing::RelayTestPeer> peer;
  QamAuthorityTrialRuntime* runtime = nullptr;
};

TEST_F(AuthorityTrialOnTheRelayTest, RoomRefusalsShowTheirMessageAndConnectNothing) {
  Open();
  runtime->CreateRoom();
  Step();
  EXPECT_EQ(TextOf("Connection"), "COMBAT TRIAL\nConnect your account in the lobby first");
  // No account is signed in at this point either, yet the missing room is what gets reported.
  runtime->ConnectStoredRoom();
  Step();
  EXPECT_EQ(TextOf("Connection"), "COMBAT TRIAL\nChoose a combat trial room first");

  // The arena is already open, so this also shows that it looks up the account when a room is
  // asked for and not just once at the start.
  SignIn();
  // A room of the normal match, joined by its code.
  const auto host = harness->api().NewPlayer();
  const auto classic = harness->api().Post("/rooms", {{"mode", "solo"}, {"region", "me"}, {"max_players", 8}}, host.token);
  // A missing code reads as an empty string, which the next check turns into a clear failure
  // instead of a puzzling refusal further down.
  const std::string classicCode = classic.body["room"].value("code", "");
  ASSERT_FALSE(classicCode.empty());
  struct Case {
    std::string typed;
    std::string message;
  };
  // The first code is typed with blanks around it and must still find the room, so they have to be
  // trimmed. The second message is the bare error code, shown as it is.
  for (const Case& c : {Case{"  " + classicCode + " ", "This room uses the main match. Open it from the lobby."},
                        Case{"ZZZZ9999", "room_not_found"}}) {
    // The field is emptied so that the code of the case before can't mix with the new one.
    engine::GameObject::Find("RoomCode")->GetComponent<engine::InputField>()->SetText("");
    ASSERT_TRUE(engine::testing::UITestDriver::TypeInto("RoomCode", c.typed));
    ASSERT_TRUE(engine::testing::UITestDriver::Tap("JOIN TRIAL"));
    EXPECT_TRUE(Run([&] { return TextOf("Connection").find(c.message) != std::string::npos; })) << TextOf("Connection");
    EXPECT_FALSE(runtime->IsAttached());
    EXPECT_TRUE(engine::GameObject::Find("RoomControls")) << "the room choice stays";
  }
  EXPECT_EQ(harness->relay().RoomCount(), 0u) << "nothing connected to the relay";
}

TEST_F(AuthorityTrialOnTheRelayTest, OnlineTheArenaSendsMovesTwentyTimesASecondAndShowsTheOtherPlayer) {
  CreateAndGoOnline();
  const std::string code = Backend::QamMatchRoomClient::LastRoom()->code;
  // The count includes the local player, so it reads 1 while there is no remote figure and 2 once
  // the peer is in.
  EXPECT_EQ(TextOf("Connection"), "ONLINE   ROOM " + code + "\nPLAYERS 1");
  EXPECT_EQ(TextOf("Inventory"), "HP 100   AK74  30 / 90\nMEDKITS 1");
  EXPECT_FALSE(engine::GameObject::Find("RoomControls"));
  EXPECT_EQ(runtime->VisibleLootCount(), 6);

  JoinPeer();
  ASSERT_TRUE(Run([&] { return runtime->RemoteCount() == 1; }));
  Step();
  EXPECT_NE(engine::GameObject::Find("Remote_" + other.userId), nullptr);
  EXPECT_EQ(TextOf("Connection"), "ONLINE   ROOM " + code + "\nPLAYERS 2");

  // No input: a zero move once 0.05 s have passed since the last, all the same (frames of 0.026 s: every second
  // frame, so 40 frames give exactly 20).
  ASSERT_TRUE(CaughtUp());
  // Read only after the relay has caught up; otherwise a move still on its way would arrive later
  // and be counted among the 20.
  const int before = Own().moveSequence;
  for (int i = 0; i < 40; ++i) Step(0.026f);
  EXPECT_TRUE(CaughtUp());
  EXPECT_EQ(Own().moveSequence - before, 20);

  // UP and RIGHT at once: diagonal in the view's frame (the view looks along -z at yaw 180).
  const Vector3 start = Own().position;
  // Two pointers are held at once, and their directions must add up. If the second contact
  // replaced the first, the player would walk along one axis only.
  runtime->SetMoveContact(1, {0, 1}, true);
  runtime->SetMoveContact(2, {1, 0}, true);
  ASSERT_TRUE(Run([&] { return (Own().position - start).magnitude() > 2.0f; }));
  const Vector3 moved = Own().position - start;
  // At yaw 180 forward is -z and right is -x, so both parts must be negative. Equal sizes show a
  // true diagonal: for 2 m, about 1.4 m on each axis.
  EXPECT_LT(moved.x, 0.0f);
  EXPECT_LT(moved.z, 0.0f);
  EXPECT_NEAR(std::fabs(moved.x), std::fabs(moved.z), 0.2f) << moved.x << "," << moved.z;

  // Losing focus: one zero move at once (no frame passes), and the player stops.
  ASSERT_TRUE(CaughtUp());
  const int held = Own().moveSequence;
  // The contacts from above are still down. Losing focus has to forget them as well as send the
  // zero move, or the next move sent would set the player walking again.
  runtime->OnApplicationFocus(false);
  EXPECT_TRUE(CaughtUp());
  EXPECT_EQ(Own().moveSequence, held + 1);
  const Vector3 stopped = Own().position;
  // The peer walks, so the relay's next ticks are seen to have run (on its own thread); ours must stand still.
  const Vector3 peerStart = Combat()->Player(other.userId)->position;
  NetworkCombatInput walk;
  walk.playerId = other.userId;
  walk.op = "move";
  walk.seq = 1;
  walk.x = 1.0f;
  peer->Send("combat_input", walk);
  ASSERT_TRUE(Settle([&] { return Combat()->Player(other.userId)->moveSequence == 1; }));
  // The same 400 ms pass for both players. The peer covers more than 1.5 m in them, so a local
  // player who was still walking would clearly fail the check on standing still.
  harness->clock().AdvanceMs(400);
  ASSERT_TRUE(Settle([&] { return (Combat()->Player(other.userId)->position - peerStart).magnitude() > 1.5f; }));
  EXPECT_NEAR((Own().position - stopped).magnitude(), 0.0f, 1e-3);
  EXPECT_EQ(Own().moveSequence, held + 1);
}

TEST_F(AuthorityTrialOnTheRelayTest, AShotThroughTheViewHitsTheOtherPlayerAndConfirmsTheHit) {
  CreateAndGoOnline();
  JoinPeer();
  ASSERT_TRUE(Run([&] { return runtime->RemoteCount() == 1; }));
  // The figure glides behind the state, so the shot waits until it stands within 1 cm of the place
  // the relay has for that player.
  ASSERT_TRUE(Run([&] {
    const auto* root = runtime->Remotes().at(other.userId).root.get();
    return root && (root->transform()->position() - Combat()->Player(other.userId)->position).magnitude() < 0.01f;
  }));
  // The peer's position is on the ground, so 1.2 m is added to aim at the body, slightly down from
  // the 1.3 m the view looks from.
  runtime->AimAt(Combat()->Player(other.userId)->position + Vector3(0.0f, 1.2f, 0.0f));
  runtime->Fire();
  ASSERT_TRUE(Run([&] { return Combat()->Player(other.userId)->health < 100.0f; }));
  // Exactly one shot of 20 damage: health goes from 100 to 80 and ammo from 30 to 29. A repeated
  // shot would change both numbers.
  EXPECT_EQ(Combat()->Player(other.userId)->health, 80.0f);
  EXPECT_EQ(Own().ammo, 29);
  ASSERT_TRUE(Run([&] { return TextOf("Hint") == "HIT CONFIRMED"; }));
  // 0.4 s is past the 0.3 s the message stays. The hint also offers pickups, so an empty text here
  // needs the player to have no loot within reach.
  RunFor(0.4);
  EXPECT_EQ(TextOf("Hint"), "") << "shown for 0.3 s";
}

TEST_F(AuthorityTrialOnTheRelayTest, LeaveClosesTheRelayLeavesTheRoomAndOpensTheLobby) {
  // Leave opens the lobby by its name, so a scene of that name has to be registered first.
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  CreateAndGoOnline();
  ASSERT_TRUE(engine::testing::UITestDriver::Tap("LEAVE"));
  ASSERT_TRUE(RunUntil([] { return engine::SceneManager::GetActiveScene().name() == "Lobby"; }));
  EXPECT_FALSE(Backend::QamMatchRoomClient::LastRoom()) << "the room was left";
  EXPECT_TRUE(engine::FindObjectsOfType<CloudflareWebSocketTransport>().empty());
}

TEST_F(AuthorityTrialOnTheRelayTest, EliminatedNoMoveOrShotIsSent) {
  CreateAndGoOnline();
  JoinPeer();
  ASSERT_TRUE(Run([&] { return runtime->RemoteCount() == 1; }));
  // The peer shoots the local player five times (20 damage each, at most one shot per 0.1 s).
  for (int shot = 1; shot <= 5; ++shot) {
    const Vector3 from = Combat()->Player(other.userId)->position;
    const Vector3 to = Own().position;
    // The relay takes the shot from 1.3 m above the peer, and the aim is 1.2 m above the target,
    // which gives a height part of -0.1. Both stand on flat ground, so their own heights are left
    // out.
    PeerFire(shot, {to.x - from.x, 1.2f - 1.3f, to.z - from.z});
    // The relay must have taken this shot before its clock moves on. Otherwise two shots could be
    // handled at the same time of its clock and the second refused for coming too soon; the 120 ms
    // that follow clear the 0.1 s limit.
    ASSERT_TRUE(Settle([&] { return Combat()->Player(other.userId)->fireSequence == shot; }));
    harness->clock().AdvanceMs(120);
  }
  ASSERT_TRUE(Run([&] { return runtime->Driver()->ServerHealth() <= 0.0f; })) << Own().health;
  Step();
  EXPECT_NE(TextOf("Connection").find("   ELIMINATED"), std::string::npos) << TextOf("Connection");
  // Taken after the elimination has reached the driver, so moves sent while the player was still
  // alive don't count.
  const int moves = runtime->Driver()->MoveSequence();
  const int shots = runtime->Driver()->FireSequence();
  runtime->SetFireContact(3, true);
  runtime->SetMoveContact(1, {0, 1}, true);
  // Held for 2 s, a living player would send a move about every 0.05 s and a shot about every
  // third frame, so a missing check for elimination would show up plainly in both numbers.
  for (int i = 0; i < 40; ++i) {  // 2 s
    harness->clock().AdvanceMs(50);
    Step(0.05f);
  }
  // Not even numbered and dropped: the arena asked for no input at all.
  EXPECT_EQ(runtime->Driver()->MoveSequence(), moves);
  EXPECT_EQ(runtime->Driver()->FireSequence(), shots);
  EXPECT_NE(TextOf("Connection").find("   ELIMINATED"), std::string::npos);
}

TEST_F(AuthorityTrialOnTheRelayTest, AStoredTrialRoomConnectsAtOnceAndReconnectingKeepsOneTransport) {
  SignIn();
  {
    auto* client = engine::GameObject::Create("Rooms")->AddComponent<Backend::QamMatchRoomClient>().get();
    bool done = false;
    // `done` takes the result and not just the fact of an answer: a refused room leaves it false,
    // and the wait fails instead of going on without a room. The callback refers to a local
    // variable, so the block must not end before it has run.
    client->StartCoroutine(client->CreateAuthorityTrial(32, [&](bool ok, const std::string&) { done = ok; }));
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  Open();
  EXPECT_TRUE(runtime->IsAttached()) << "no choice shown";
  EXPECT_FALSE(engine::GameObject::Find("RoomControls"));
  ASSERT_TRUE(Run([&] { return Online(); })) << TextOf("Connection");
  // A Ref doesn't keep the component alive. It turns invalid when the transport is removed, which
  // is what the check after reconnecting relies on.
  engine::Ref<CloudflareWebSocketTransport> first = runtime->Transport();

  runtime->ConnectStoredRoom();
  EXPECT_FALSE(first.valid()) << "the previous transport is closed and removed at once";
  EXPECT_NE(runtime->Transport(), nullptr);
  Step();
  // Shows that the new transport starts out unconnected, so the wait for ONLINE below can't be met
  // by a label left from the old connection.
  EXPECT_EQ(TextOf("Connection").rfind("CONNECTING / DISCONNECTED", 0), 0u);
  ASSERT_TRUE(Run([&] { return Online(); })) << TextOf("Connection");
  // Reconnecting must replace and not add: a second transport or operator left behind would show
  // in these counts.
  EXPECT_EQ(runtime->GetComponents<CloudflareWebSocketTransport>().size(), 1u);
  EXPECT_NE(runtime->Transport(), nullptr);
  EXPECT_GE(runtime->Driver()->LastVersion(), 0);
  EXPECT_EQ(engine::FindObjectsOfType<QamAuthorityTrialRuntime>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<NetworkAuthoritativeCombatDriver>().size(), 1u) << "one operator";
}

TEST_F(AuthorityTrialOnTheRelayTest, WithoutARelayAddressItLogsOnceAndStaysConnecting) {
  engine::PlayerPrefs::DeleteKey(QamAuthorityTrialRuntime::kRelayUrlPreference);
  SignIn();
  Open();
  // Creating the room needs only the game API, so it succeeds and the arena attaches even though
  // there is no relay address to connect to.
  runtime->CreateRoom();
  ASSERT_TRUE(Run([&] { return runtime->IsAttached(); }));
  RunFor(1.0);
  // A second attempt with the address still missing; the message must be logged once for both
  // together.
  runtime->ConnectStoredRoom();
  RunFor(1.0);
  EXPECT_EQ(TextOf("Connection").rfind("CONNECTING / DISCONNECTED   ROOM ", 0), 0u) << TextOf("Connection");
  EXPECT_EQ(log().CountContaining("Combat trial: no relay address"), 1);
  EXPECT_EQ(harness->relay().RoomCount(), 0u);
}

// The address lookup is static and needs only the command line and the preferences, so the fixture
// without a relay is enough.
TEST_F(AuthorityTrialArenaTest, TheRelayFlagComesBeforeThePreference) {
  struct Case {
    std::vector<std::string> args;
    std::string preference;
    std::string expected;
  };
  // In turn: nothing set gives an empty address; the preference alone is used; the flag wins over
  // it, with its value as the next argument or after "="; and a flag with a blank value falls back
  // to the preference.
  const Case cases[] = {
      {{"zor"}, "", ""},
      {{"zor"}, "https://game.example/relay", "https://game.example/relay"},
      {{"zor", "--trial-relay-url", "https://flag.example/relay"}, "https://game.example/relay",
       "https://flag.example/relay"},
      {{"zor", "--trial-relay-url=https://flag.example/relay"}, "", "https://flag.example/relay"},
      {{"zor", "--trial-relay-url", "  "}, "https://game.example/relay", "https://game.example/relay"},
  };
  for (const Case& c : cases) {
    // Both sources are set in every round, even when empty, so no value carries over from the case
    // before.
    engine::Platform::SetCommandLine(c.args);
    engine::PlayerPrefs::SetString(QamAuthorityTrialRuntime::kRelayUrlPreference, c.preference);
    EXPECT_EQ(QamAuthorityTrialRuntime::TrialRelayUrl(), c.expected) << c.args.back() << " / " << c.preference;
  }
  // The command line belongs to the whole process, so the flag is taken off again for the tests
  // that follow.
  engine::Platform::SetCommandLine({"zor"});
}

}  // namespace
}  // namespace Zor::Networking
