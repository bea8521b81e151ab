/*
 * Checks when a lethal hit knocks the player down, how the bleed-out runs and ends, and who can
 * revive. A test sets the lobby first, then builds the player and deals damage through the vitals,
 * which call into the knock state. Events of both components go into one list of strings, so their
 * order across the two can be compared. Take returns that list and empties it, which separates one
 * step of a test from the next.
 */
#include "player/PlayerKnockState.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "backend/LobbyState.h"
#include "backend/SquadLobbyState.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "player/PlayerVitals.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Player {
namespace {

using BattleRoyale::MatchParticipant;
using ::testing::ElementsAre;

// RemotePlayer gets a participant that is left unconfigured, so it is neither the local player nor
// a bot; NoParticipant gets none at all.
enum class Who { LocalPlayer, Bot, RemotePlayer, NoParticipant };

class PlayerKnockStateTest : public engine::testing::EngineTest {
 protected:
  // Without a mode no LobbyState is created, and with an empty squadId no SquadLobbyState, so rows
  // can test the absence of either one.
  void SetLobby(std::optional<Lobby::MatchMode> mode, const std::string& squadId = "") {
    if (mode) {
      engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>()->SetMode(*mode);
    }
    if (!squadId.empty()) {
      engine::GameObject::Create(std::string(Lobby::SquadLobbyState::ObjectName))
          ->AddComponent<Lobby::SquadLobbyState>()
          ->SetSquad(squadId, true);
    }
  }

  PlayerKnockState* MakePlayer(Who who, const std::string& name = "Player") {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<ThirdPersonMotor>();
    if (who != Who::NoParticipant) {
      auto* p = go->AddComponent<MatchParticipant>().get();
      if (who == Who::LocalPlayer) p->ConfigureAsLocalPlayer("Me");
      if (who == Who::Bot) p->ConfigureAsBot("Bot");
    }
    // PlayerVitals is not added by hand: the knock state requires it, so it exists by the time it
    // is fetched below.
    auto* knock = go->AddComponent<PlayerKnockState>().get();
    vitals = go->GetComponent<PlayerVitals>();
    motor = go->GetComponent<ThirdPersonMotor>();
    // Cleared before the handlers are added, so a player built later in the same test starts with
    // an empty list.
    events.clear();
    knock->Knocked.Add([this] { events.push_back(fmt::format("Knocked health {:.0f}", vitals->Health())); });
    knock->BleedoutChanged.Add([this](float s) { events.push_back(fmt::format("Bleedout {:.2f}", s)); });
    knock->Revived.Add([this] { events.push_back("Revived"); });
    knock->Finished.Add([this] { events.push_back("Finished"); });
    vitals->Damaged.Add([this](float d) { events.push_back(fmt::format("Damaged {:.0f}", d)); });
    vitals->Changed.Add([this](float h, float a) { events.push_back(fmt::format("Changed {:.0f} {:.0f}", h, a)); });
    vitals->Died.Add([this] { events.push_back("Died"); });
    return knock;
  }
  // Leaves the list empty, so each check covers only the events since the last Take.
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  PlayerVitals* vitals = nullptr;
  ThirdPersonMotor* motor = nullptr;
  std::vector<std::string> events;
};

// Only the local player is knocked down, and only in squad play (squad mode or a squad); with the squad-only switch
// off anyone is.
TEST_F(PlayerKnockStateTest, LethalHitKnocksDownOnlyTheLocalPlayerInSquadPlay) {
  struct Row {
    const char* name;
    std::optional<Lobby::MatchMode> mode;
    std::string squadId;
    Who who;
    bool squadOnly;
    bool knocked;
  };
  const Row rows[] = {
      {"solo match kills", Lobby::MatchMode::Solo, "", Who::LocalPlayer, true, false},
      {"no lobby state kills", std::nullopt, "", Who::LocalPlayer, true, false},
      {"squad mode knocks", Lobby::MatchMode::Squad, "", Who::LocalPlayer, true, true},
      {"a squad knocks in solo mode", Lobby::MatchMode::Solo, "sq-1", Who::LocalPlayer, true, true},
      {"a squad without lobby state knocks", std::nullopt, "sq-1", Who::LocalPlayer, true, true},
      {"bot in squad mode dies", Lobby::MatchMode::Squad, "sq-1", Who::Bot, true, false},
      {"remote player dies", Lobby::MatchMode::Squad, "", Who::RemotePlayer, true, false},
      {"no participant in squad mode", Lobby::MatchMode::Squad, "", Who::NoParticipant, true, true},
      {"squad-only off knocks a bot", std::nullopt, "", Who::Bot, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts each row without the lobby objects of the row before; a squad left over would turn a
    // row that expects a kill into a knock-down.
    RestartApplication();
    SetLobby(r.mode, r.squadId);
    auto* knock = MakePlayer(r.who);
    knock->squadOnly = r.squadOnly;
    // More than the full health of 100, so the hit is lethal in each row. A knocked player is left
    // alive with 1 health.
    vitals->ApplyDamage(250.0f);
    EXPECT_EQ(knock->IsKnocked(), r.knocked);
    EXPECT_EQ(vitals->IsAlive(), r.knocked);
    EXPECT_FLOAT_EQ(vitals->Health(), r.knocked ? 1.0f : 0.0f);
    EXPECT_EQ(motor->IsDowned(), r.knocked);
  }
}

// Knocked and BleedoutChanged come first, while Health still holds the value before the hit; armour was reduced by
// its share; no Died.
TEST_F(PlayerKnockStateTest, KnockDownEventOrder) {
  SetLobby(Lobby::MatchMode::Squad);
  auto* knock = MakePlayer(Who::LocalPlayer);
  vitals->ApplyDamage(60.0f);
  vitals->AddArmor(10.0f);
  Take();
  // Starts at -1, a value armour does not take here, so the check for 0 also proves that the
  // handler ran.
  float armorAtKnock = -1.0f;
  knock->Knocked.Add([&] { armorAtKnock = vitals->Armor(); });

  // Health is 40 and armour 10, so 80 damage is lethal. The Knocked entry still shows 40; the drop
  // to 1 appears only in Changed, at the end.
  vitals->ApplyDamage(80.0f);
  EXPECT_THAT(Take(), ElementsAre("Knocked health 40", "Bleedout 35.00", "Damaged 80", "Changed 1 0"));
  EXPECT_FLOAT_EQ(armorAtKnock, 0.0f);
  EXPECT_FLOAT_EQ(knock->Bleedout01(), 1.0f);
  EXPECT_FALSE(knock->TryEnterKnocked());
  EXPECT_TRUE(Take().empty());

  // A knocked player is alive and can be healed.
  vitals->Heal(20.0f);
  EXPECT_FLOAT_EQ(vitals->Health(), 21.0f);
}

// An untouched knocked player dies 35 s after the knock, Finished before Died.
TEST_F(PlayerKnockStateTest, BleedoutEndsInDeathAfter35Seconds) {
  SetLobby(Lobby::MatchMode::Squad);
  auto* knock = MakePlayer(Who::LocalPlayer);
  Step(0.25f);  // Start pass
  vitals->ApplyDamage(500.0f);
  Take();

  // 139 x 0.25 = 34.75 s, which leaves 0.25 of 35. Steps of a quarter second add up without
  // rounding error in a float, so the last frame falls exactly on 0.
  for (int i = 0; i < 139; ++i) Step(0.25f);
  EXPECT_TRUE(knock->IsKnocked());
  EXPECT_FLOAT_EQ(knock->BleedoutRemaining(), 0.25f);
  EXPECT_NEAR(knock->Bleedout01(), 0.25f / 35.0f, 1e-6f);
  EXPECT_EQ(Take().size(), 139u);  // one BleedoutChanged per frame

  Step(0.25f);
  EXPECT_THAT(Take(), ElementsAre("Bleedout 0.00", "Finished", "Changed 0 0", "Died"));
  EXPECT_FALSE(knock->IsKnocked());
  EXPECT_FALSE(vitals->IsAlive());
  EXPECT_FALSE(motor->IsDowned());
  EXPECT_FLOAT_EQ(knock->Bleedout01(), 0.0f);

  // The knocked flag is cleared by now, so Update returns early and raises no further
  // BleedoutChanged.
  Step(0.25f);
  EXPECT_TRUE(Take().empty());
}

// Hits while down change neither health nor armour; each point takes 0.3 s of bleed-out, and a big enough hit ends
// it at once.
TEST_F(PlayerKnockStateTest, HitsWhileDownShortenTheBleedout) {
  SetLobby(Lobby::MatchMode::Squad);
  auto* knock = MakePlayer(Who::LocalPlayer);
  vitals->ApplyDamage(500.0f);
  Take();

  // 50 x 0.3 = 15 s, so 35 becomes 20. Damaged comes before the bleed-out entry here, while on the
  // knock-down itself it comes after.
  vitals->ApplyDamage(50.0f);
  EXPECT_THAT(Take(), ElementsAre("Damaged 50", "Bleedout 20.00", "Changed 1 0"));
  EXPECT_NEAR(knock->BleedoutRemaining(), 20.0f, 1e-4f);
  EXPECT_FLOAT_EQ(vitals->Health(), 1.0f);
  knock->ApplyDownedDamage(0.0f);
  knock->ApplyDownedDamage(-4.0f);
  EXPECT_TRUE(Take().empty());

  vitals->ApplyDamage(200.0f);  // 60 s > what is left
  // The player dies inside the ApplyDamage call: Finished, Changed and Died come from the end of
  // the bleed-out, and the second Changed from the hit itself once that returns.
  EXPECT_THAT(Take(), ElementsAre("Damaged 200", "Bleedout 0.00", "Finished", "Changed 0 0", "Died", "Changed 0 0"));
  EXPECT_FALSE(vitals->IsAlive());
}

TEST_F(PlayerKnockStateTest, KnockedPlayerHitFor200DiesAtOnce) {
  SetLobby(Lobby::MatchMode::Squad);
  MakePlayer(Who::LocalPlayer);
  // Exactly the full health, which already counts as lethal and knocks the player down.
  vitals->ApplyDamage(100.0f);
  ASSERT_TRUE(vitals->IsAlive());
  Take();
  vitals->ApplyDamage(200.0f);
  const auto seen = Take();
  const auto finished = std::find(seen.begin(), seen.end(), "Finished");
  const auto died = std::find(seen.begin(), seen.end(), "Died");
  // Both entries must be present before their positions are compared; a missing one would give the
  // end of the list and make the order meaningless.
  ASSERT_NE(finished, seen.end());
  ASSERT_NE(died, seen.end());
  EXPECT_LT(finished, died);
}

TEST_F(PlayerKnockStateTest, ReviveNeedsATeamMate) {
  // Solo mode with a squad still allows the knock-down. The mate carries the squad's id as its
  // team, which makes it a team mate; the bot does not.
  SetLobby(Lobby::MatchMode::Solo, "sq-1");
  auto* knock = MakePlayer(Who::LocalPlayer);
  auto* mate = engine::GameObject::Create("Mate")->AddComponent<MatchParticipant>().get();
  mate->SetTeamId("sq-1");
  auto* stranger = engine::GameObject::Create("Stranger")->AddComponent<MatchParticipant>().get();
  stranger->ConfigureAsBot("Bot");

  EXPECT_FALSE(knock->Revive(mate));  // not knocked
  vitals->ApplyDamage(500.0f);
  Take();
  EXPECT_FALSE(knock->CanBeRevivedBy(nullptr));
  EXPECT_FALSE(knock->Revive(nullptr));
  EXPECT_FALSE(knock->CanBeRevivedBy(stranger));
  EXPECT_FALSE(knock->Revive(stranger));
  EXPECT_TRUE(knock->CanBeRevivedBy(mate));
  // Neither the refused revives nor the CanBeRevivedBy questions raise an event.
  EXPECT_TRUE(Take().empty());

  EXPECT_TRUE(knock->Revive(mate));
  // Health is restored to the default 30 before Revived is raised, so its handlers already see the
  // new value.
  EXPECT_THAT(Take(), ElementsAre("Changed 30 0", "Revived"));
  EXPECT_FALSE(knock->IsKnocked());
  EXPECT_FALSE(motor->IsDowned());
  // A new life: the next lethal hit knocks down again.
  vitals->ApplyDamage(100.0f);
  EXPECT_TRUE(knock->IsKnocked());
}

}  // namespace
}  // namespace Zor::Player
