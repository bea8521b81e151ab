/*
 * Runs a bot snapshot publisher against a fake relay and checks three flows: snapshots of the bots
 * going out, relay damage reaching a bot, and a bot's own hits going out as damage records. Which
 * client is the bot authority decides the outcome, so the tests name "user-1", the signed-in
 * player, or "user-2", another client. The fake relay keeps what it is sent in lists, which the
 * tests read after advancing time with Step or RunFor. The last test swaps the fake for the
 * websocket transport to cover an authority message that came before the publisher existed.
 */
#include "networking/NetworkBotSnapshotPublisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotCombat.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkBotSnapshotPublisherInstaller.h"
#include "networking/wire/NetworkWireCodec.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/OnlineMatch.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

using BattleRoyale::MatchParticipant;

class NetworkBotSnapshotPublisherTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::Boot("Match", {}, {});
    testing::GoOnline();
    relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
    relay->connected = true;
  }
  MatchParticipant* MakeBot(engine::Vector3 at = {}) {
    engine::GameObject* go = engine::GameObject::Create("Bot");
    go->transform()->SetPosition(at);
    go->AddComponent<Player::PlayerVitals>();
    auto* participant = go->AddComponent<MatchParticipant>().get();
    participant->isBot = true;
    return participant;
  }
  Player::PlayerVitals* MakeLocalPlayer() {
    engine::GameObject* go = engine::GameObject::Create("Me");
    auto* vitals = go->AddComponent<Player::PlayerVitals>().get();
    go->AddComponent<MatchParticipant>()->isLocalPlayer = true;
    return vitals;
  }
  // Call this once the bots and a transport exist and before NameAuthority: a raised event reaches
  // only handlers already attached, and the step gives the new publisher a frame to attach its
  // own.
  NetworkBotSnapshotPublisher* MakePublisher() {
    EXPECT_TRUE(NetworkBotSnapshotPublisherInstaller::EnsureInstalled());
    auto* publisher = engine::FindObjectOfType<NetworkBotSnapshotPublisher>();
    Step();
    return publisher;
  }
  void NameAuthority(const char* id) {
    NetworkBotAuthorityEvent authority;
    authority.playerId = id;
    relay->BotAuthorityReceived.Raise(authority);
  }
  // Leaves the timestamp at 0 and the source fields empty, so a case differs from the next just by
  // target and amount.
  static NetworkDamageEvent DamageTo(const char* target, float amount) {
    NetworkDamageEvent damage;
    damage.attackerId = "user-2";
    damage.targetId = target;
    damage.damage = amount;
    return damage;
  }
  // Ids of the last `bots` snapshots in the order they were sent. With fewer recorded, the
  // unsigned subtraction wraps to a huge start index, the loop does not run and the empty list
  // fails the comparison.
  std::vector<std::string> LastCycleIds(size_t bots) const {
    std::vector<std::string> ids;
    for (size_t i = relay->botSnapshots.size() - bots; i < relay->botSnapshots.size(); ++i)
      ids.push_back(relay->botSnapshots[i].playerId);
    return ids;
  }

  testing::FakeNetworkTransport* relay = nullptr;
};

TEST_F(NetworkBotSnapshotPublisherTest, OnlyTheNamedAuthorityPublishesItsBotsNumberedByInstanceId) {
  // The number is padded to three digits but never cut: 7 gives "bot:007" and 1234 keeps its four
  // digits.
  EXPECT_EQ(NetworkBotSnapshotPublisher::BotId(7), "bot:007");
  EXPECT_EQ(NetworkBotSnapshotPublisher::BotId(1234), "bot:1234");
  MakeBot();
  MakeBot();
  MakeBot();
  auto* publisher = MakePublisher();
  NameAuthority("user-2");
  // Half a second would hold about five cycles at ten a second, so an empty list is not just a
  // matter of waiting too briefly.
  RunFor(0.5);
  EXPECT_FALSE(publisher->IsAuthority());
  EXPECT_TRUE(relay->botSnapshots.empty()) << "a client that is not the authority sends nothing";

  NameAuthority("user-1");
  ASSERT_TRUE(publisher->IsAuthority());
  RunFor(1.0);
  // Three bots at ten a second give about 30 snapshots, and 30 / 3 = 10. The tolerance of 1 allows
  // for a cycle falling just inside or outside the second.
  EXPECT_NEAR(static_cast<double>(relay->botSnapshots.size()) / 3.0, 10.0, 1.0) << "ten a second per bot";
  EXPECT_EQ(LastCycleIds(3), (std::vector<std::string>{"bot:001", "bot:002", "bot:003"}));
  // This reference points into the relay's list, so it must not be used after the next RunFor,
  // which appends and may move the elements.
  const NetworkPlayerSnapshot& sample = relay->botSnapshots.back();
  EXPECT_EQ(sample.matchId, "m-1");
  EXPECT_TRUE(sample.alive);
  EXPECT_EQ(sample.velocity, engine::Vector3::zero()) << "a bot standing still";
  EXPECT_EQ(sample.actionFlags, 0x40000000 | 16);

  // A bot spawned later sorts last and renumbers nobody.
  MatchParticipant* late = MakeBot();
  RunFor(0.7);
  EXPECT_EQ(LastCycleIds(4), (std::vector<std::string>{"bot:001", "bot:002", "bot:003", "bot:004"}));
  // A bot moved 50 m between two cycles reports 45 m/s that way.
  late->transform()->SetPosition({0, 0, 50});
  RunFor(0.1);
  // 50 m in a tenth of a second would be 500 m/s, so 45 shows that the speed is capped while the
  // direction is kept.
  EXPECT_NEAR(relay->botSnapshots.back().velocity.z, 45.0f, 0.01f);

  NameAuthority("user-2");
  EXPECT_FALSE(publisher->IsAuthority());
  EXPECT_TRUE(publisher->Bots().empty());
  const size_t sent = relay->botSnapshots.size();
  RunFor(0.5);
  EXPECT_EQ(relay->botSnapshots.size(), sent) << "handing authority on ends publishing";
}

TEST_F(NetworkBotSnapshotPublisherTest, DamageToABotIdReachesThatBotClampedAndMalformedIdsAreIgnored) {
  // Bots are numbered from 1 in creation order, so "bot:002" is index 1 in this vector.
  std::vector<MatchParticipant*> bots;
  for (int i = 0; i < 5; ++i) bots.push_back(MakeBot());
  MakePublisher();
  NameAuthority("user-1");
  struct Case {
    const char* target;
    float amount;
    int bot;      // index hit, -1 for none
    float taken;
  };
  // 100 is cut to 35, and "bot:3" works without padding. Numbers 0 and 7 lie outside the five
  // bots, "bot:" and "bot:x1" hold no valid number, and "user-9" lacks the prefix. A damage of -5
  // must not heal: bot 4 keeps its health.
  const Case cases[] = {{"bot:002", 100, 1, 35}, {"bot:3", 10, 2, 10}, {"bot:000", 10, -1, 0}, {"bot:", 10, -1, 0},
                        {"bot:x1", 10, -1, 0},   {"bot:007", 10, -1, 0}, {"user-9", 10, -1, 0},
                        {"bot:004", -5, 3, 0}};
  for (const Case& c : cases) {
    // Health is read again for each case, so losses from earlier cases do not count. All five bots
    // are compared, which also catches damage landing on the wrong one.
    std::vector<float> before;
    for (auto* bot : bots) before.push_back(bot->GetComponent<Player::PlayerVitals>()->Health());
    relay->DamageReceived.Raise(DamageTo(c.target, c.amount));
    for (int i = 0; i < 5; ++i) {
      const float lost = before[i] - bots[i]->GetComponent<Player::PlayerVitals>()->Health();
      EXPECT_FLOAT_EQ(lost, i == c.bot ? c.taken : 0.0f) << c.target << " bot " << i;
    }
  }
  // Damage to a bot that is already dead must leave its health at exactly 0, neither negative nor
  // restored.
  auto* dead = bots[4]->GetComponent<Player::PlayerVitals>();
  dead->ForceKill();
  relay->DamageReceived.Raise(DamageTo("bot:005", 10));
  EXPECT_EQ(dead->Health(), 0.0f);
}

TEST_F(NetworkBotSnapshotPublisherTest, ABotsHitIsSentClampedAndTheAuthoritysOwnPlayerLosesHealthOnce) {
  Player::PlayerVitals* me = MakeLocalPlayer();
  MatchParticipant* bot = MakeBot({5, 0, 0});
  auto* combat = bot->gameObject()->AddComponent<Bots::BotCombat>().get();
  auto* publisher = MakePublisher();
  NameAuthority("user-1");
  Step();  // a send cycle subscribes the bot's hits
  const float full = me->Health();
  // Four hits are raised: 100 on the local player is cut to 35, 10 passes unchanged, 20 goes to
  // another player, and the blank target is dropped. That leaves three records sent and 35 + 10 =
  // 45 health lost locally.
  combat->NetworkPlayerHit.Raise(combat, "user-1", 100.0f, {0, 1, 0});
  combat->NetworkPlayerHit.Raise(combat, "user-1", 10.0f, {0, 1, 0});
  combat->NetworkPlayerHit.Raise(combat, "user-2", 20.0f, {9, 1, 0});
  combat->NetworkPlayerHit.Raise(combat, " ", 20.0f, {9, 1, 0});
  EXPECT_FLOAT_EQ(me->Health(), full - 45) << "35 and 10, once each";
  // This tally covers hits on the authority's own player, so the hit on "user-2" is missing from
  // it although it was sent.
  ASSERT_EQ(publisher->OwnPlayerHitsByBot().size(), 1u);
  EXPECT_EQ(publisher->OwnPlayerHitsByBot().at("bot:001").count, 2);
  EXPECT_FLOAT_EQ(publisher->OwnPlayerHitsByBot().at("bot:001").damage, 45.0f);
  ASSERT_EQ(relay->botDamages.size(), 3u);
  EXPECT_EQ(relay->botDamages[0].attackerId, "bot:001");
  EXPECT_EQ(relay->botDamages[0].damage, 35.0f);
  EXPECT_EQ(relay->botDamages[2].targetId, "user-2");
  // The slack of 1e-6 absorbs the rounding of doubles that hold UTC seconds.
  EXPECT_GE(relay->botDamages[1].timestamp - relay->botDamages[0].timestamp, 0.001 - 1e-6)
      << "two hits of one bot on one player in one millisecond keep distinct stamps";
  // Hits the relay would echo back to the authority are not applied a second time.
  relay->DamageReceived.Raise(relay->botDamages[0]);
  EXPECT_FLOAT_EQ(me->Health(), full - 45);
  NameAuthority("user-2");
  combat->NetworkPlayerHit.Raise(combat, "user-2", 20.0f, {9, 1, 0});
  EXPECT_EQ(relay->botDamages.size(), 3u) << "detached on losing authority";
}

TEST_F(NetworkBotSnapshotPublisherTest, AnAuthorityHeardBeforeBindingIsTakenFromTheRelayTransport) {
  // The fake has to be gone before the websocket transport is created, so that the publisher finds
  // that one.
  engine::Destroy(relay->gameObject());
  Step();
  auto* websocket =
      engine::GameObject::Create("CloudflareMatchTransport")->AddComponent<CloudflareWebSocketTransport>().get();
  NetworkBotAuthorityEvent authority;
  authority.playerId = "user-1";
  // No publisher exists yet to hear this message, so the authority checked below can only come
  // from what the transport remembered.
  websocket->Dispatch(NetworkWireCodec::EncodeMessage("bot_authority", authority));
  MakeBot();
  auto* publisher = MakePublisher();
  EXPECT_TRUE(publisher->IsAuthority());
  EXPECT_EQ(publisher->Bots().size(), 1u) << "the list is refreshed at once";
}

}  // namespace
}  // namespace Zor::Networking
