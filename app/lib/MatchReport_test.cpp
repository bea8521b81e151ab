/*
 * Runs matches through the engine and checks the account MatchReport gives of them, both as
 * recorded fields and as formatted text. A report starts listening when Observe is called, so the
 * tests call it before the events they expect to find. The matches range from three hand-built
 * participants to seeded full matches booted through the app's own hook lists. The online tests
 * raise relay messages on a fake transport instead, then check that the text form parses back to
 * the same account. The touch test leaves the report out and plays the offline match through
 * on-screen controls.
 */
#include "app/lib/MatchReport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "app/lib/StartupHooks.h"
#include "bots/ProductionBotAgent.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "player/DeathLootCrate.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/MobileGameplayAdapter.h"
#include "player/MobileInputBridge.h"
#include "player/ThrowableController.h"
#include "hud/testing/SeededMatchTest.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/OnlineMatch.h"

namespace Zor::App {
namespace {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;

class MatchReportTest : public engine::testing::EngineTest {};

// The same name goes to the game object and to the bot configuration, and it is the name the
// report is expected to print. The returned pointer does not own the participant, so it is usable
// only while its game object exists.
MatchParticipant* MakeParticipant(const char* name) {
  auto* go = engine::GameObject::Create(name);
  go->AddComponent<Player::PlayerVitals>();
  go->AddComponent<Player::PlayerDamageable>();
  auto participant = go->AddComponent<MatchParticipant>();
  participant->ConfigureAsBot(name);
  return participant.get();
}

// Observe is called once, before the participants exist and before StartMatch, so the three names
// and both eliminations must reach the report without a second call.
TEST_F(MatchReportTest, TheAccountListsParticipantsEliminationsKillersPlacementsAndTheWinner) {
  auto manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>();
  manager->autoStart = false;
  MatchReport report;
  report.Observe();
  MatchParticipant* a = MakeParticipant("Alpha");
  MatchParticipant* b = MakeParticipant("Bravo");
  MatchParticipant* c = MakeParticipant("Charlie");
  manager->StartMatch();
  RunFor(2.0);
  // The last argument is the attacker, which is how Alpha comes to be credited. The damage has to
  // be enough to kill in one hit, since Bravo is not hit again.
  b->GetComponent<Player::PlayerDamageable>()->ApplyDamage(500.0f, {}, {}, a->gameObject());
  RunFor(1.5);
  // ForceKill takes no attacker, so this elimination has an empty killer in the fields and "nobody
  // credited" in the text. It also leaves Alpha alone, which finishes the match.
  c->GetComponent<Player::PlayerVitals>()->ForceKill();
  ASSERT_TRUE(report.MatchFinished());

  ASSERT_EQ(report.Participants().size(), 3u);
  EXPECT_EQ(report.Participants()[0].name, "Alpha");
  ASSERT_EQ(report.Eliminations().size(), 2u);
  EXPECT_EQ(report.Eliminations()[0].name, "Bravo");
  EXPECT_EQ(report.Eliminations()[0].killer, "Alpha");
  // Placement is the number still in the match before the elimination: 3 for Bravo, then 2 for
  // Charlie, leaving 1 to the winner.
  EXPECT_EQ(report.Eliminations()[0].placement, 3);
  // Match time counts from StartMatch. The tolerance is slightly more than one frame at 60 frames
  // a second, about 0.017 s.
  EXPECT_NEAR(report.Eliminations()[0].matchSeconds, 2.0, 0.02);
  EXPECT_EQ(report.Eliminations()[1].killer, "");
  EXPECT_EQ(report.Eliminations()[1].placement, 2);
  EXPECT_EQ(report.Winner(), "Alpha");

  // The caller supplies the frame count and both times, so the rates are predictable: 3.5 / 0.5
  // gives 7.0x real time and 210 / 0.5 gives 420 frames per real second.
  const std::string text = report.Format(210, 3.5, 0.5);
  EXPECT_NE(text.find("participants (3): Alpha, Bravo, Charlie"), std::string::npos) << text;
  EXPECT_NE(text.find("2.0 s  Bravo eliminated by Alpha, placement 3"), std::string::npos) << text;
  EXPECT_NE(text.find("Charlie eliminated by nobody credited, placement 2"), std::string::npos) << text;
  EXPECT_NE(text.find("winner: Alpha"), std::string::npos) << text;
  EXPECT_NE(text.find("simulated 3.5 s, real 0.50 s (7.0x real time), 210 frames, 420 frames per real second"),
            std::string::npos)
      << text;
}

TEST_F(MatchReportTest, ASeededOfflineMatchPlaysToFinishedWithinBoundedFrames) {
  // The seed is set before content registration and boot so that random draws made during either
  // of them repeat from run to run.
  engine::Random::InitState(20240611);
  Content::RegisterAll();
  engine::SceneManager::Boot("Match", BeforeFirstSceneHooks(), AfterFirstSceneHooks());
  MatchReport report;
  report.Observe();

  // 20 simulated minutes at 60 frames a second bound the match.
  constexpr int kMaxFrames = 72000;
  int frames = 0;
  bool releasedSeen = false;
  // Instance ids are collected instead of counting crates at the end: a crate seen in many frames
  // counts once, and one that later disappears still counts.
  std::set<std::int64_t> crates;
  while (!report.MatchFinished() && frames < kMaxFrames) {
    Step(1.0f / 60.0f);
    ++frames;
    // Observe is repeated after each step, so it must tolerate repetition: a participant recorded
    // twice would break the exact elimination count checked below.
    report.Observe();
    for (auto* crate : engine::FindObjectsOfType<Inventory::DeathLootCrate>()) crates.insert(crate->GetInstanceID());
    if (!releasedSeen && Bots::ProductionBotAgent::LocalDropReleased()) {
      // This latch runs the checks only on the first frame the gate is seen open. On later frames
      // the expectation of no eliminations would stop holding as the fighting starts.
      releasedSeen = true;
      // The gate opened in an Active match with the local player down from the plane and the parachute.
      auto manager = MatchManager::Instance();
      ASSERT_TRUE(manager);
      EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
      MatchParticipant* local = nullptr;
      for (auto* p : engine::FindObjectsOfType<MatchParticipant>()) {
        if (p->IsLocalPlayer()) local = p;
      }
      ASSERT_NE(local, nullptr);
      EXPECT_FALSE(local->GetComponent<BattleRoyale::DropPlanePassenger>()->IsAboard());
      EXPECT_FALSE(local->GetComponent<BattleRoyale::ParachuteController>()->IsActive());
      EXPECT_TRUE(report.Eliminations().empty());
    }
  }
  // A match that hits the frame limit also leaves the loop, so this check separates a timeout from
  // a finish before the results are read.
  ASSERT_TRUE(report.MatchFinished()) << frames << " frames";
  EXPECT_FALSE(crates.empty());  // eliminated participants leave crates (later looted by whoever walks through)
  EXPECT_TRUE(releasedSeen);
  EXPECT_EQ(MatchManager::Instance()->Phase(), MatchManager::MatchPhase::Finished);

  // The local player and nine bots; everyone but the winner is placed once, from the bottom up.
  const auto& participants = report.Participants();
  ASSERT_EQ(participants.size(), 10u);
  EXPECT_EQ(std::count_if(participants.begin(), participants.end(), [](const auto& p) { return p.isBot; }), 9);
  EXPECT_EQ(std::count_if(participants.begin(), participants.end(), [](const auto& p) { return p.isLocalPlayer; }), 1);
  std::set<std::string> names;
  for (const auto& p : participants) names.insert(p.name);
  const auto& eliminations = report.Eliminations();
  // A match may end with no winner, and then all 10 participants must be in the list. With a
  // winner there are 9 eliminations.
  const std::size_t expected = report.Winner().empty() ? participants.size() : participants.size() - 1;
  ASSERT_EQ(eliminations.size(), expected);
  for (std::size_t i = 0; i < eliminations.size(); ++i) {
    // With 10 participants, index 0 must be placed 10 and index 8 placed 2, so a skipped, repeated
    // or misordered placement fails here.
    EXPECT_EQ(eliminations[i].placement, static_cast<int>(participants.size() - i)) << i;
    EXPECT_TRUE(names.count(eliminations[i].name)) << eliminations[i].name;
    EXPECT_TRUE(eliminations[i].killer.empty() || names.count(eliminations[i].killer)) << eliminations[i].killer;
    EXPECT_NE(eliminations[i].name, report.Winner());
    // Equal times are allowed because two participants can fall in the same frame.
    if (i > 0) EXPECT_GE(eliminations[i].matchSeconds, eliminations[i - 1].matchSeconds);
  }
  if (!report.Winner().empty()) EXPECT_TRUE(names.count(report.Winner()));
  // The winner label is expected even when nobody won. The times 0 and 1 are placeholders, as only
  // that label is checked.
  EXPECT_NE(report.Format(frames, 0, 1).find("winner: "), std::string::npos);
}

// The offline match of `make run`, played through the touch controls: JUMP from the plane, steer the canopy with the
// stick, land, hold FIRE on a bot until it is hurt, and throw a frag with GRENADE.
class TouchMatchTest : public Hud::Testing::SeededMatchTest {};

// The steps depend on each other: the jump opens the parachute phase, the canopy can be steered
// only before landing, and the combat buttons are looked for after it. Each control uses its own
// pointer id (0 stick, 1 fire, 2 throw), and a release must name the id that was pressed.
TEST_F(TouchMatchTest, ASeededOfflineMatchIsPlayedByTouch) {
  using engine::Vector2;
  using engine::Vector3;
  BootMatch(77);
  MatchParticipant* local = Local();
  auto* seat = local->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* chute = local->GetComponent<BattleRoyale::ParachuteController>();
  auto* inventory = local->GetComponent<Inventory::PlayerInventory>();
  ASSERT_NE(local->GetComponent<Input::MobileGameplayAdapter>(), nullptr);
  ASSERT_TRUE(seat->IsAboard());

  // JUMP: out of the plane, falling, once the plane is near the island's centre (out there the fall is pulled in to
  // 50 m from the origin).
  const auto horizontal = [&] {
    // Height is left out, so the distance to the centre does not depend on how high the plane
    // flies.
    const Vector3 p = local->transform()->position();
    return std::sqrt(p.x * p.x + p.z * p.z);
  };
  // The 48 m limit lies just inside the 50 m radius, so the fall starts where the clamp does not
  // have to pull the player in.
  ASSERT_TRUE(RunUntil([&] { return horizontal() < 48.0f; }, 90.0));
  ASSERT_TRUE(Driver::Tap("Jump"));
  ASSERT_TRUE(seat->HasJumped());
  ASSERT_TRUE(chute->IsActive());

  // Steer the canopy: the stick pushed right for two seconds carries the player to its right.
  const Vector2 stick = *Driver::ScreenCenter("MoveJoystick");
  const Vector3 before = local->transform()->position();
  // The right direction is stored before steering, so the drift is measured against the starting
  // orientation even if the player turns on the way down.
  const Vector3 right = local->transform()->right();
  Driver::Press(stick, 0);
  Driver::MoveTo(stick + Vector2(200.0f, 0.0f), 0);
  EXPECT_GT(chute->SteerInput().x, 0.99f);
  RunFor(2.0);
  Driver::Release(0);
  // (The playable-safety clamp holds a falling player within 50 m of the origin, which eats part of the drift.)
  EXPECT_GT(Vector3::Dot(local->transform()->position() - before, right), 5.0f);

  // Land.
  ASSERT_TRUE(RunUntil([&] { return !chute->IsActive(); }, 60.0));
  RunFor(0.2);
  EXPECT_TRUE(Driver::VisibleText("Fire").has_value()) << "the combat buttons are back";

  // The nearest bot, aimed at through the capture tool's view setter, then FIRE held until it is hurt.
  MatchParticipant* bot = NearestBot();
  ASSERT_NE(bot, nullptr);
  Player::PlayerVitals* target = bot->GetComponent<Player::PlayerVitals>();
  // Health and armor are added together so that a hit counts whichever of the two it reduces.
  const float healthBefore = target->Health() + target->Armor();
  ASSERT_TRUE(Driver::Press("Fire", 1));
  // The aim is renewed on each pass because the bot can move. The loop stops at the first damage,
  // at the local player's death or after 300 passes.
  for (int i = 0; i < 300 && target->Health() + target->Armor() >= healthBefore && local->IsAlive(); ++i) {
    AimAt(bot->transform());
  }
  Driver::Release(1);
  // The loop also ends when the local player dies, so this is checked first to keep that case
  // apart from FIRE doing no damage.
  ASSERT_TRUE(local->IsAlive());
  EXPECT_LT(target->Health() + target->Armor(), healthBefore) << "FIRE hurt the bot";

  // GRENADE: held half a second, released, and the frag goes off with what is left of its fuse.
  inventory->AddThrowables(Combat::ThrowableKind::Frag, 1);
  auto* grenades = local->GetComponent<Combat::ThrowableController>();
  int detonations = 0;
  // The handler is added before the press so the throw cannot be missed. The detonation handler is
  // attached inside it because the projectile is only available once thrown. A fuse of 3.5 s after
  // 0.5 s of holding means a full fuse of 4 s.
  grenades->ProjectileThrown.Add([&](Combat::ThrowableProjectile* p, Combat::ThrowableKind kind, Vector3, Vector3,
                                     float fuse) {
    EXPECT_EQ(kind, Combat::ThrowableKind::Frag);
    EXPECT_NEAR(fuse, 3.5f, 0.05f);
    p->Detonated.Add([&](Combat::ThrowableProjectile*, Vector3) { ++detonations; });
  });
  ASSERT_TRUE(Driver::Press("Throw", 2));
  EXPECT_TRUE(grenades->IsCooking());
  RunFor(0.5);
  Driver::Release(2);
  EXPECT_EQ(grenades->ReleaseSequence(), 1);
  EXPECT_EQ(inventory->FragGrenades(), 0);
  // Four seconds outlast the remaining 3.5 s fuse, and the exact count of 1 below also catches a
  // frag that goes off twice.
  RunFor(4.0);
  EXPECT_EQ(detonations, 1);
}

}  // namespace
}  // namespace Zor::App

namespace Zor::App {
namespace {

class OnlineMatchReportTest : public engine::testing::EngineTest {};

// The relay messages are raised by hand in the order a match would send them: clock, snapshots,
// then alive counts mixed with eliminations. That order matters, because times are relative to the
// clock and each elimination takes the latest alive count.
TEST_F(OnlineMatchReportTest, TheOnlineAccountFollowsTheRelayAndReadsBackFromItsText) {
  Networking::testing::GoOnline("user-1");
  auto manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>();
  manager->autoStart = false;
  auto relay = engine::GameObject::Create("Relay")->AddComponent<Networking::testing::FakeNetworkTransport>();
  relay->connected = true;
  MatchReport report;
  report.Observe();
  ASSERT_TRUE(report.Online());

  Networking::NetworkWorldState clock;
  // Elimination times are reported relative to this start, so an event at 1012.5 becomes 12.5 s.
  clock.startedAt = 1000.0;
  relay->WorldStateReceived.Raise(clock);
  // The list holds the local user-1 and repeats user-2 on purpose: the account must leave the
  // local player out of the remote humans and list user-2 once.
  for (const char* id : {"user-2", "bot:001", "bot:002", "user-1", "user-2"}) {
    Networking::NetworkPlayerSnapshot snapshot;
    snapshot.playerId = id;
    relay->SnapshotReceived.Raise(snapshot);
  }
  const auto state = [&](int alive, const char* winner, bool finished) {
    Networking::NetworkMatchState s;
    s.aliveCount = alive;
    s.winnerId = winner;
    s.finished = finished;
    relay->MatchStateReceived.Raise(s);
  };
  const auto eliminate = [&](const char* victim, const char* killer, double at) {
    // The event's fields are ordered killer, victim, time, while the lambda takes the victim
    // first, so the two names swap places here.
    relay->EliminationReceived.Raise(Networking::NetworkEliminationEvent{killer, victim, at});
  };
  state(4, "", false);
  eliminate("bot:001", "zone", 1012.5);
  state(3, "", false);
  eliminate("user-1", "", 1030.25);
  eliminate("bot:002", "user-2", 1030.5);
  state(1, "user-2", true);
  report.Observe();
  report.RefreshOnline();

  const MatchReport::OnlineAccount& a = report.OnlineState();
  EXPECT_TRUE(a.relayConnected);
  EXPECT_EQ(a.roomId, "m-1");
  EXPECT_EQ(a.remoteHumans, (std::set<std::string>{"user-2"}));
  EXPECT_EQ(a.remoteBots, (std::set<std::string>{"bot:001", "bot:002"}));
  ASSERT_EQ(a.eliminations.size(), 3u);
  EXPECT_DOUBLE_EQ(a.eliminations[0].relaySeconds, 12.5);
  EXPECT_EQ(a.eliminations[0].aliveBefore, 4);
  // Two eliminations before one count share it.
  EXPECT_EQ(a.eliminations[1].aliveBefore, 3);
  EXPECT_EQ(a.eliminations[2].aliveBefore, 3);
  EXPECT_EQ(a.winner, "user-2");
  EXPECT_TRUE(a.relayFinished);
  EXPECT_EQ(a.saved, "none (no save was made)");

  const std::string text = MatchReport::FormatOnline(a);
  // An empty killer is written as "-" and must parse back as an empty string. Times are written
  // with three decimals, hence the 1e-3 tolerance after parsing.
  EXPECT_NE(text.find("    elimination 30.250 user-1 by - alive-before 3\n"), std::string::npos) << text;
  // The account is placed between unrelated log lines, so the parser has to find where it starts
  // and ends by itself.
  const auto back = MatchReport::ParseOnline("zor: noise\n" + text + "zor: scene \"Match\"\n");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->userId, a.userId);
  EXPECT_EQ(back->roomId, a.roomId);
  EXPECT_DOUBLE_EQ(back->clockStartedAt, 1000.0);
  EXPECT_EQ(back->relayConnected, a.relayConnected);
  EXPECT_EQ(back->remoteHumans, a.remoteHumans);
  EXPECT_EQ(back->remoteBots, a.remoteBots);
  ASSERT_EQ(back->eliminations.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back->eliminations[i].victim, a.eliminations[i].victim);
    EXPECT_EQ(back->eliminations[i].killer, a.eliminations[i].killer);
    EXPECT_NEAR(back->eliminations[i].relaySeconds, a.eliminations[i].relaySeconds, 1e-3);
    EXPECT_EQ(back->eliminations[i].aliveBefore, a.eliminations[i].aliveBefore);
  }
  EXPECT_EQ(back->winner, "user-2");
  EXPECT_EQ(back->saved, a.saved);
  // Text with no online account in it must give no value, not an account filled with defaults.
  EXPECT_FALSE(MatchReport::ParseOnline("Match account\n  winner: none\n").has_value());
}

// No match runs here. The account is filled by hand to cover fields the relay test leaves
// unchecked, and fields left unset, such as the winner, must read back as their defaults.
TEST_F(OnlineMatchReportTest, DamageTalliesAndTheSavedResultReadBack) {
  MatchReport::OnlineAccount a;
  a.userId = "user-1";
  a.botAuthority = true;
  a.botsSpawned = 29;
  a.fellBackOffline = true;
  // The values are hits applied, hits refused and total damage applied, so bot:004 has 3 applied,
  // 1 refused and 75.5 damage.
  a.damage["bot:004"] = {3, 1, 75.5f};
  a.damage["zone"] = {12, 0, 24.0f};
  a.placement = 2;
  // The saved result contains commas, spaces and signs, and must come back as one unbroken string.
  a.saved = "placement 2, experience +156, rank +4";
  const auto back = MatchReport::ParseOnline(MatchReport::FormatOnline(a));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->botAuthority);
  EXPECT_EQ(back->botsSpawned, 29);
  EXPECT_TRUE(back->fellBackOffline);
  EXPECT_FALSE(back->relayConnected);
  ASSERT_EQ(back->damage.size(), 2u);
  EXPECT_EQ(back->damage.at("bot:004").applied, 3);
  EXPECT_EQ(back->damage.at("bot:004").refused, 1);
  EXPECT_NEAR(back->damage.at("bot:004").appliedDamage, 75.5f, 0.05f);
  EXPECT_EQ(back->placement, 2);
  EXPECT_TRUE(back->winner.empty());
  EXPECT_FALSE(back->relayFinished);
  EXPECT_EQ(back->saved, a.saved);
}

}  // namespace
}  // namespace Zor::App
