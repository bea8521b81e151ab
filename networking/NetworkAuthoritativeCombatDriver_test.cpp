/*
 * Checks the driver from both ends: what reaches a relay, and what a relay state does to the
 * player's object. The first test goes through a real socket to a loopback TLS server, whose
 * recorded texts are decoded back into inputs. The second mostly calls Apply directly, with no
 * connection, and connects only to see which number the next shot carries. Its steps build on each
 * other, so the version, health and counters left by one are the starting point of the next.
 */
#include "networking/NetworkAuthoritativeCombatDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "backend/SupabaseSession.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LoopbackWebSocketServer.h"
#include "engine/testing/TestCertificates.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/wire/NetworkWireCodec.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

using engine::testing::LoopbackWebSocketServer;
using Codec = NetworkWireCodec;

// Builds a state with a single loot entry, so a test can tell by the list size, 1 or 0, whether a
// state's loot was taken. The default ruleset is the one the driver accepts.
NetworkServerCombatState StateOf(int version, std::vector<NetworkServerCombatPlayer> players,
                                 std::string ruleset = "combat_v1") {
  NetworkServerCombatState s;
  s.ruleset = std::move(ruleset);
  s.version = version;
  s.players = std::move(players);
  s.loot = {{"ammo-1", "ammo", 30, {1, 0, 2}}};
  return s;
}

// The local player's entry, under the same id that the tests pass to Configure. The ammunition,
// reserve and medical kit figures all differ, so a mix-up between them would show.
NetworkServerCombatPlayer Own(float health, engine::Vector3 position = {3, 0, 4}) {
  NetworkServerCombatPlayer p;
  p.playerId = "user-1";
  p.position = position;
  p.health = health;
  p.ammo = 12;
  p.reserve = 60;
  p.medkits = 1;
  p.alive = health > 0;
  p.connected = true;
  return p;
}

// Puts the vitals and the driver on one object, because Configure looks for PlayerVitals on the
// driver's own object, and the transport on another. Connect and EnableCombat are separate steps,
// so a test can send inputs between them, while the socket is open but combat is still off.
class NetworkAuthoritativeCombatDriverTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Backend::SupabaseSession::Save("access-token", "refresh-token", "user-1");
    // The loopback server presents these certificates, so their authority has to be in place
    // before Connect opens a TLS socket.
    engine::TrustStore::SetCaFile(certs_.caFile());
    auto* runtime = engine::GameObject::Create("AuthorityLocalPlayer");
    vitals_ = runtime->AddComponent<Player::PlayerVitals>();
    driver_ = runtime->AddComponent<NetworkAuthoritativeCombatDriver>();
    transport_ = engine::GameObject::Create("Transport")->AddComponent<CloudflareWebSocketTransport>();
    Step();
  }

  /// A TLS relay stand-in that records every text and sends "combat_rules" when told.
  void Connect() {
    LoopbackWebSocketServer::Handlers h;
    h.onText = [this](LoopbackWebSocketServer::Connection&, const std::string& text) {
      // Guards received_, which this handler fills and Inputs reads.
      std::lock_guard lock(mutex_);
      received_.push_back(text);
    };
    LoopbackWebSocketServer::Options options;
    options.certificates = &certs_;
    server_ = std::make_unique<LoopbackWebSocketServer>(options, h);
    ASSERT_TRUE(transport_->ConfigureRelayBaseUrl(server_->url("/ws")));
    transport_->Connect("trial-1", "user-1");
    // Waits for both ends: EnableCombat takes the first entry of the server's connection list,
    // which must not be empty.
    ASSERT_TRUE(RunUntil([&] { return transport_->IsConnected() && !server_->connections().empty(); }));
    Step();
  }
  void EnableCombat() {
    server_->connections().front()->SendText(Codec::EncodeEnvelope("combat_rules", "{}"));
    ASSERT_TRUE(RunUntil([&] { return transport_->AuthoritativeCombatEnabled(); }));
  }
  // Waits for the given number of texts, then returns in arrival order those that decode as
  // "combat_input". The result of the wait is not checked here, so callers assert the size before
  // they index the list.
  std::vector<NetworkCombatInput> Inputs(std::size_t atLeast) {
    std::vector<NetworkCombatInput> out;
    // The lock is taken afresh in each poll and released between polls, so the server's handler
    // can add texts meanwhile.
    RunUntil([&] {
      std::lock_guard lock(mutex_);
      return received_.size() >= atLeast;
    });
    std::lock_guard lock(mutex_);
    for (const auto& text : received_) {
      NetworkEnvelope e;
      NetworkCombatInput input;
      if (Codec::Decode(text, e) && e.type == "combat_input" && Codec::Decode(e.payload, input)) out.push_back(input);
    }
    return out;
  }

  engine::testing::TestCertificates certs_;
  std::unique_ptr<LoopbackWebSocketServer> server_;
  engine::Ref<Player::PlayerVitals> vitals_;
  engine::Ref<NetworkAuthoritativeCombatDriver> driver_;
  engine::Ref<CloudflareWebSocketTransport> transport_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

TEST_F(NetworkAuthoritativeCombatDriverTest, InputsCarryTheirOwnSequencesAndWaitForTheRelaysRules) {
  Connect();
  driver_->Configure(transport_.get(), "user-1");
  driver_->Move({1, 0});  // before "combat_rules": dropped, its number used up
  driver_->Fire({0, 0, 1});
  EnableCombat();
  driver_->Move({3, -0.5f});
  // Each axis is within range, so both pass unchanged although the vector's length is about 1.13.
  driver_->Move({0.8f, 0.8f});
  driver_->Fire({0, 0, 0});
  // Length 5, so the direction arrives as (0, 0.6, 0.8).
  driver_->Fire({0, 3, 4});
  driver_->Heal();
  driver_->Reload();
  driver_->Pickup("ammo-1");
  const auto inputs = Inputs(7);
  ASSERT_EQ(inputs.size(), 7u);
  struct Expect {
    const char* op;
    int seq;
    float x, z;
    engine::Vector3 direction;
  };
  // Move and fire begin at 2 because their first numbers went to the dropped inputs; the other
  // three ops were not used before and begin at 1. The x of 3 arrives as 1.
  const Expect expected[] = {{"move", 2, 1, -0.5f, {}},        {"move", 3, 0.8f, 0.8f, {}},
                             {"fire", 2, 0, 0, {0, 0, 0}},      {"fire", 3, 0, 0, {0, 0.6f, 0.8f}},
                             {"heal", 1, 0, 0, {}},             {"reload", 1, 0, 0, {}},
                             {"pickup", 1, 0, 0, {}}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(inputs[i].playerId, "user-1");
    EXPECT_EQ(inputs[i].op, expected[i].op) << i;
    EXPECT_EQ(inputs[i].seq, expected[i].seq) << i;
    EXPECT_FLOAT_EQ(inputs[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(inputs[i].z, expected[i].z) << i;
    EXPECT_NEAR(inputs[i].direction.y, expected[i].direction.y, 1e-6) << i;
    EXPECT_NEAR(inputs[i].direction.z, expected[i].direction.z, 1e-6) << i;
  }
  EXPECT_EQ(inputs[6].lootId, "ammo-1");
}

TEST_F(NetworkAuthoritativeCombatDriverTest, StatesApplyByVersionAndRaiseTheSequences) {
  driver_->Configure(transport_.get(), "user-1");
  EXPECT_EQ(driver_->LastVersion(), -1);

  auto own = Own(80);
  // Seeds the counter check near the end of this test, where the next shot has to be number 41.
  own.fireSequence = 40;
  driver_->Apply(StateOf(9, {own}));
  EXPECT_EQ(driver_->LastVersion(), 9);
  EXPECT_EQ(driver_->ServerHealth(), 80.0f);
  EXPECT_EQ(driver_->ServerAmmo(), 12);
  EXPECT_EQ(driver_->ServerReserve(), 60);
  EXPECT_EQ(driver_->ServerMedkits(), 1);
  EXPECT_EQ(vitals_->Health(), 80.0f);
  EXPECT_EQ(driver_->transform()->position(), (engine::Vector3{3, 0, 4}));
  ASSERT_EQ(driver_->ServerLoot().size(), 1u);

  struct Case {
    const char* name;
    NetworkServerCombatState state;
    int version;   // LastVersion afterwards
    float health;  // ServerHealth afterwards
    std::size_t loot;
  };
  // The cases run in order on one driver, which now stands at version 9 with health 80. An
  // expected value that differs from the case's own state shows that the state, or that part of
  // it, was not taken.
  auto lower = StateOf(7, {Own(10)});
  // Version 12 would pass the version check, so only the ruleset can turn this state away.
  auto other = StateOf(12, {Own(10)}, "classic");
  other.loot.clear();
  auto again = StateOf(9, {Own(70)});
  // Its version 11 is not recorded, because the driver returns before storing it when its player
  // is absent.
  auto stranger = StateOf(11, {});
  stranger.loot.clear();
  auto nonFinite = StateOf(11, {Own(60, {std::numeric_limits<float>::quiet_NaN(), 0, 0})});
  const Case cases[] = {
      {"a lower version is ignored", lower, 9, 80, 1},
      {"another ruleset is ignored, loot included", other, 9, 80, 1},
      {"an equal version applies again", again, 9, 70, 1},
      {"without the local player only the loot changes", stranger, 9, 70, 0},
      {"a non-finite position keeps the old one", nonFinite, 11, 60, 1},
  };
  for (const Case& c : cases) {
    driver_->Apply(c.state);
    EXPECT_EQ(driver_->LastVersion(), c.version) << c.name;
    EXPECT_EQ(driver_->ServerHealth(), c.health) << c.name;
    EXPECT_EQ(driver_->ServerLoot().size(), c.loot) << c.name;
  }
  // The NaN in the last case did not reach the transform, though the health of the same state did.
  EXPECT_EQ(driver_->transform()->position(), (engine::Vector3{3, 0, 4}));

  // The counters: raised to the relay's 40, not lowered by a later 5.
  auto low = Own(60);
  low.fireSequence = 5;
  // Version 12 is above the 11 left by the cases, so this state is applied and its 5 really meets
  // the stored 40.
  driver_->Apply(StateOf(12, {low}));
  Connect();
  EnableCombat();
  driver_->Fire({1, 0, 0});
  const auto inputs = Inputs(1);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].seq, 41);

  // Re-binding keeps the counters and applies the transport's stored state at once.
  transport_->Dispatch(Codec::EncodeMessage("combat_state", StateOf(3, {Own(25)})));
  // The bound driver, at version 12, ignored the dispatched version 3. Configure resets the
  // version to -1 and then applies the state the transport kept.
  driver_->Configure(transport_.get(), "user-1");
  EXPECT_EQ(driver_->LastVersion(), 3);
  EXPECT_EQ(driver_->ServerHealth(), 25.0f);
  // This one arrives through the new subscription; health 0 passes on to PlayerVitals, which then
  // reports death.
  transport_->Dispatch(Codec::EncodeMessage("combat_state", StateOf(4, {Own(0)})));
  EXPECT_EQ(driver_->LastVersion(), 4);
  EXPECT_FALSE(vitals_->IsAlive());
}

}  // namespace
}  // namespace Zor::Networking
