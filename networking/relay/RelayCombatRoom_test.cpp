/*
 * Checks the combat rules from outside: simulated clients send records through the relay, and the
 * tests read what each peer received as well as the room's own read-outs. Firing, pickups and
 * refusals take effect on arrival, whereas movement, reloads, healing and state broadcasts need
 * Ticks to advance the clock. Move, Shoot and Op number their inputs upwards per player and op.
 * Tests about stale or malformed records build those by hand.
 */
#include "networking/relay/RelayCombatRoom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "networking/NetworkCombatInput.h"
#include "networking/NetworkServerCombatShot.h"
#include "networking/relay/testing/RelayRulesFixture.h"

namespace Zor::Networking::Relay {
namespace {

using engine::Vector3;

// Members "a", "b", "c" spawn on the 20 m ring at 0, 45 and 90 degrees: a at (20, 0, 0), b at (14.14, 0, 14.14), c at
// (0, 0, 20). The line from a to c crosses the cover block at (10, 1.5, 10); the line from a to b does not.
class RelayCombatRoomTest : public Testing::RelayRulesFixture {
 protected:
  void SetUp() override { MakeRoom({"a", "b", "c"}, "combat_v1"); }

  std::shared_ptr<RelayCombatRoom> Combat() const { return relay.CombatRoom(matchId); }
  // Dereferences the result, so the player must have joined before.
  NetworkServerCombatPlayer State(const std::string& id) const { return *Combat()->Player(id); }

  static NetworkCombatInput Input(const std::string& id, std::string op, int seq) {
    NetworkCombatInput input;
    input.playerId = id;
    input.op = std::move(op);
    input.seq = seq;
    return input;
  }
  // A new entry starts at 0 and callers increment first, so the first number sent is 1, just above
  // the room's initial 0.
  int& Seq(const std::string& id, const std::string& op) { return seqs_[id + "/" + op]; }
  void Move(const Player& p, float x, float z) {
    auto input = Input(p.id, "move", ++Seq(p.id, "move"));
    input.x = x;
    input.z = z;
    p.Send("combat_input", input);
  }
  /// Fires from `p`'s eye at `target`'s chest.
  void Shoot(const Player& p, const std::string& target) {
    const Vector3 from = State(p.id).position;
    const Vector3 to = State(target).position;
    auto input = Input(p.id, "fire", ++Seq(p.id, "fire"));
    // Eye height 1.3 to chest height 1.2 gives a slight drop of 0.1. The vector is left
    // unnormalised, since the room scales it itself.
    input.direction = {to.x - from.x, 1.2f - 1.3f, to.z - from.z};
    p.Send("combat_input", input);
  }
  void Op(const Player& p, const std::string& op, const std::string& lootId = {}) {
    auto input = Input(p.id, op, ++Seq(p.id, op));
    input.lootId = lootId;
    p.Send("combat_input", input);
  }
  /// Whole ticks of the 20 Hz simulation.
  void Ticks(int n) { Advance(n * RelayCombatRoom::kTickMs, RelayCombatRoom::kTickMs); }
  static std::vector<std::string> Rejections(const Player& p) {
    std::vector<std::string> out;
    // Keeps the order of arrival, so back() is the latest refusal.
    for (const auto& e : p.peer->Envelopes())
      if (e.type == "combat_rejected") out.push_back(e.payload);
    return out;
  }

 private:
  std::map<std::string, int> seqs_;
};

TEST_F(RelayCombatRoomTest, AJoinerGetsTheRulesThenStatesWithRisingVersionsOnlyWhenSomethingChanged) {
  auto a = Join("a");
  const auto types = a.peer->Types();
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types[0], "combat_rules");
  EXPECT_EQ(types[1], "combat_state");
  auto b = Join("b");
  // The first of these ticks reports b's arrival; the other three have nothing to send.
  Ticks(4);
  auto states = a.peer->Records<NetworkServerCombatState>("combat_state");
  ASSERT_EQ(states.size(), 2u) << "the join's state, then one for b's arrival; idle ticks send nothing";
  EXPECT_EQ(states[1].ruleset, "combat_v1");
  EXPECT_GT(states[1].version, states[0].version);
  ASSERT_EQ(states[1].players.size(), 2u);
  EXPECT_EQ(states[1].loot.size(), 6u);
  const auto& pa = states[1].players[0];
  EXPECT_EQ(pa.playerId, "a");
  EXPECT_NEAR(pa.position.x, 20.0f, 1e-4);
  EXPECT_NEAR(pa.position.z, 0.0f, 1e-4);
  EXPECT_EQ(pa.health, 100.0f);
  EXPECT_EQ(pa.ammo, 30);
  EXPECT_EQ(pa.reserve, 90);
  EXPECT_EQ(pa.medkits, 1);
  EXPECT_TRUE(pa.alive && pa.connected);
  Move(a, 1, 0);
  Ticks(3);
  states = b.peer->Records<NetworkServerCombatState>("combat_state");
  for (std::size_t i = 1; i < states.size(); ++i) EXPECT_GT(states[i].version, states[i - 1].version);
  // b has its state from joining, one from the first tick and one for each of the three ticks in
  // which a moved.
  EXPECT_GE(states.size(), 4u);
}

TEST_F(RelayCombatRoomTest, MovesAtFiveMetresASecondFromTheLatestInputWhichLapsesAfterHalfASecond) {
  auto a = Join("a");
  struct Case {
    float x, z;
    float distance;  // over a 1 s wait after one input: 0.5 s of movement
  };
  // Full speed for 0.5 s is 2.5 m. The diagonal is shortened to the same speed, -0.4 gives 2 m/s
  // and so 1 m, and -9 is clamped to -1.
  for (const Case& c : {Case{-1, 0, 2.5f}, Case{-1, -1, 2.5f}, Case{-0.4f, 0, 1.0f}, Case{-9, 0, 2.5f}}) {
    const Vector3 start = State("a").position;
    Move(a, c.x, c.z);
    // Twenty ticks are one second: the move drives the first ten and has lapsed for the rest.
    Ticks(20);
    const Vector3 end = State("a").position;
    EXPECT_NEAR(std::hypot(end.x - start.x, end.z - start.z), c.distance, 1e-3) << c.x << "," << c.z;
  }
  // The arena's edge holds.
  for (int i = 0; i < 30; ++i) {
    // Renewed every ten ticks, just as the previous move lapses. Thirty rounds would cover 75 m,
    // more than the way to the edge, so only the clamp can stop it at 63.
    Move(a, 1, 0);
    Ticks(10);
  }
  EXPECT_NEAR(State("a").position.x, RelayCombatRoom::kArenaHalfExtent, 1e-4);
}

TEST_F(RelayCombatRoomTest, ShotsHitCapsulesForTwentyUntilTheKillAndTheCoverStopsThem) {
  auto a = Join("a");
  auto b = Join("b");
  auto c = Join("c");
  Shoot(a, "c");  // through the cover block
  Ticks(3);
  auto shots = c.peer->Records<NetworkServerCombatShot>("combat_shot");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].attackerId, "a");
  EXPECT_TRUE(shots[0].targetId.empty());
  EXPECT_EQ(shots[0].damage, 0.0f);
  // The ray runs diagonally from (20, 0) and meets the faces x = 12 and z = 8 together, after
  // about 11.3 m.
  EXPECT_NEAR(shots[0].hitPoint.x, 12.0f, 0.05f) << "stopped on the cover's face";
  EXPECT_EQ(State("c").health, 100.0f);
  EXPECT_EQ(State("a").ammo, 29);

  Shoot(a, "b");
  // The clock has not moved since the previous shot, which itself was 150 ms after the one into
  // the cover.
  Shoot(a, "b");  // within 0.1 s of the last
  EXPECT_EQ(Rejections(a), std::vector<std::string>{"fire_rate"});
  for (int i = 0; i < 4; ++i) {
    // Two ticks are exactly the 100 ms fire interval. These four hits and the one before take b
    // from 100 to 0.
    Ticks(2);
    Shoot(a, "b");
  }
  Ticks(1);
  shots = b.peer->Records<NetworkServerCombatShot>("combat_shot");
  // One shot into the cover and five hits; the refused one produced no record. The loop below
  // starts at 1 to pass over the cover shot.
  ASSERT_EQ(shots.size(), 6u);
  for (std::size_t i = 1; i < shots.size(); ++i) {
    EXPECT_EQ(shots[i].targetId, "b");
    EXPECT_EQ(shots[i].damage, 20.0f);
    EXPECT_GT(shots[i].shotId, shots[i - 1].shotId);
  }
  const auto dead = State("b");
  EXPECT_EQ(dead.health, 0.0f);
  EXPECT_FALSE(dead.alive);
  // No respawn; the eliminated player's inputs are refused.
  Ticks(40);
  EXPECT_FALSE(State("b").alive);
  Move(b, 1, 0);
  // The move is refused on arrival, so no tick is needed before reading the reply.
  EXPECT_EQ(Rejections(b), std::vector<std::string>{"eliminated"});
}

TEST_F(RelayCombatRoomTest, AMagazineEmptiesAndAReloadTakesTwoSecondsFromTheReserve) {
  auto a = Join("a");
  Join("b");
  for (int i = 0; i < 30; ++i) {
    auto input = Input("a", "fire", ++Seq("a", "fire"));
    input.direction = {0, 1, 0};  // into the sky
    a.Send("combat_input", input);
    // Keeps to the fire interval. After the last round it also leaves 100 ms, so the next refusal
    // is for ammunition and not for the rate.
    Ticks(2);
  }
  EXPECT_EQ(State("a").ammo, 0);
  auto input = Input("a", "fire", ++Seq("a", "fire"));
  input.direction = {0, 1, 0};
  a.Send("combat_input", input);
  Op(a, "reload");
  EXPECT_EQ(Rejections(a), std::vector<std::string>{"no_ammo"});
  EXPECT_TRUE(State("a").reloading);
  // 39 ticks are 1950 ms, one tick short of the reload's 2000.
  Ticks(39);
  EXPECT_TRUE(State("a").reloading);
  EXPECT_EQ(State("a").ammo, 0);
  Ticks(1);
  const auto done = State("a");
  EXPECT_FALSE(done.reloading);
  EXPECT_EQ(done.ammo, 30);
  // The magazine was empty, so a full 30 rounds leave the reserve of 90.
  EXPECT_EQ(done.reserve, 60);
  Op(a, "reload");
  EXPECT_EQ(Rejections(a).back(), "magazine_full");
}

TEST_F(RelayCombatRoomTest, AMedkitHealsFiftyOverThreeSecondsOnce) {
  auto a = Join("a");
  auto b = Join("b");
  for (int i = 0; i < 3; ++i) {
    Shoot(a, "b");
    Ticks(2);
  }
  // Three hits of 20 leave 40, low enough for the full 50 to count without reaching the cap of
  // 100.
  ASSERT_EQ(State("b").health, 40.0f);
  Op(b, "heal");
  Ticks(30);
  // Half of the 60 ticks hand out half of the 50.
  EXPECT_NEAR(State("b").health, 65.0f, 0.01f);
  EXPECT_TRUE(State("b").healing);
  Ticks(30);
  EXPECT_NEAR(State("b").health, 90.0f, 0.01f);
  EXPECT_FALSE(State("b").healing);
  EXPECT_EQ(State("b").medkits, 0);
  // b is at 90 and could still be healed, so the refusal comes from the spent medkit.
  Op(b, "heal");
  EXPECT_EQ(Rejections(b), std::vector<std::string>{"no_medkit"});
}

TEST_F(RelayCombatRoomTest, LootIsTakenWithinTwoMetresAndRefusedBeyond) {
  auto a = Join("a");
  // a walks from x 20 towards the medkit at (6, 0, 0) in 0.25 m ticks: 47 ticks leave it 2.25 m away.
  for (int walked = 0; walked < 47;) {
    // At most ten ticks per input, because a move lapses after half a second; the zero move then
    // stops a before the next round.
    const int n = std::min(10, 47 - walked);
    Move(a, -1, 0);
    Ticks(n);
    Move(a, 0, 0);
    walked += n;
  }
  // 47 ticks of 0.25 m are 11.75 m, from 20 down to 8.25. The path along z = 0 stays clear of the
  // cover.
  ASSERT_NEAR(State("a").position.x, 8.25f, 1e-4);
  Op(a, "pickup", "medkit-1");
  EXPECT_EQ(Rejections(a), std::vector<std::string>{"out_of_reach"});
  Move(a, -1, 0);
  Ticks(1);
  Move(a, 0, 0);
  // Now exactly 2 m from the medkit, the farthest distance that still counts.
  ASSERT_NEAR(State("a").position.x, 8.0f, 1e-4);
  Op(a, "pickup", "medkit-1");
  Ticks(1);
  // Still only the earlier refusal, so this pickup was accepted.
  EXPECT_EQ(Rejections(a).size(), 1u);
  EXPECT_EQ(State("a").medkits, 2);
  const auto loot = Combat()->State().loot;
  EXPECT_EQ(loot.size(), 5u);
  EXPECT_TRUE(std::none_of(loot.begin(), loot.end(), [](const auto& l) { return l.lootId == "medkit-1"; }));
  // The item is gone from the room, so the same id is no longer found.
  Op(a, "pickup", "medkit-1");
  EXPECT_EQ(Rejections(a).back(), "no_such_loot");
}

TEST_F(RelayCombatRoomTest, StaleSequencesAreIgnoredAndCountersContinueAfterAReconnect) {
  auto a = Join("a");
  // Starts at 5 to leave room for a lower number as well as a repeated one.
  auto input = Input("a", "move", 5);
  input.x = 1;
  a.Send("combat_input", input);
  input.seq = 5;
  input.x = -1;
  a.Send("combat_input", input);
  input.seq = 3;
  a.Send("combat_input", input);
  Ticks(2);
  EXPECT_GT(State("a").position.x, 20.0f) << "only the first move counted";
  EXPECT_EQ(State("a").moveSequence, 5);
  EXPECT_EQ(Combat()->Counters().dropped("combat_input:stale seq"), 2);
  EXPECT_TRUE(Rejections(a).empty()) << "a stale seq is dropped silently";

  auto again = Join("a");
  EXPECT_EQ(a.peer->CloseCode(), 1000);
  // The first state on the new link is the one sent while joining, before any tick.
  const auto rejoined = again.peer->Records<NetworkServerCombatState>("combat_state").front();
  ASSERT_FALSE(rejoined.players.empty());
  EXPECT_EQ(rejoined.players[0].moveSequence, 5);
  EXPECT_TRUE(rejoined.players[0].connected);
  // The fighter kept its counter over the reconnect, so 5 is still stale and 6 is the first to be
  // taken.
  input.seq = 5;
  again.Send("combat_input", input);
  EXPECT_EQ(State("a").moveSequence, 5);
  input.seq = 6;
  again.Send("combat_input", input);
  EXPECT_EQ(State("a").moveSequence, 6);
  again.client->OnClosed();
  Ticks(1);
  // The player can still be read after the link is gone, because only the connection is removed.
  EXPECT_FALSE(State("a").connected);
}

TEST_F(RelayCombatRoomTest, BadInputIsDroppedWithAReasonAtMostOnceASecond) {
  auto a = Join("a");
  auto b = Join("b");
  const Vector3 bStart = State("b").position;
  auto spoof = Input("b", "move", 1);
  spoof.x = 1;
  // The first of these uses up a's one reply for the coming second, so the refusals that follow at
  // the same time are counted but not answered.
  a.Send("combat_input", spoof);
  a.Send("combat_input", spoof);
  const std::string texts[] = {
      R"({"type":"combat_input","payload":"{\"playerId\":\"a\",\"op\":\"jump\",\"seq\":1}"})",
      R"({"type":"combat_input","payload":"{\"playerId\":\"a\",\"op\":\"move\",\"seq\":1,\"x\":1e999}"})",
      R"({"type":"combat_input","payload":"not json"})",
      R"({"type":"snapshot","payload":"{}"})",
      "]",
  };
  for (const auto& text : texts) a.SendText(text);
  Ticks(4);
  EXPECT_NEAR(State("b").position.x, bStart.x, 1e-5) << "b was not moved by a's record";
  // Both counters still stand at 0: a refused record must not use up a sequence number.
  EXPECT_EQ(State("b").moveSequence, 0);
  EXPECT_EQ(State("a").moveSequence, 0);
  EXPECT_EQ(Rejections(a), std::vector<std::string>{"not_own_player"});
  // Together with the four ticks above this makes 1.2 s since the last reply, past the one-second
  // spacing.
  Ticks(20);
  a.SendText(texts[0]);
  // Falls within the new second and is swallowed, which leaves a single "bad_input".
  a.SendText(texts[0]);
  EXPECT_EQ(Rejections(a), (std::vector<std::string>{"not_own_player", "bad_input"}));
  EXPECT_TRUE(Rejections(b).empty());
  // Malformed text alone does not cost a client its connection.
  EXPECT_FALSE(a.peer->CloseCode());
}

}  // namespace
}  // namespace Zor::Networking::Relay
