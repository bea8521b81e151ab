/*
 * Plays seeded matches and checks what an eliminated player sees: who can be watched and in which
 * order, how the camera trails the target, and how the view ends. The fixture adds remote players,
 * kills participants and reads the spectator canvas through the test driver. Some results are
 * checked straight after the call that causes them, others only after a stepped frame, so the
 * place of each step is part of what is tested.
 */
#include "hud/RuntimeSpectatorController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hud/testing/SeededMatchTest.h"
#include "networking/RemotePlayerProxy.h"
#include "player/MobileInputBridge.h"

namespace Zor::Hud {
namespace {

using Texts = std::vector<std::string>;

class SpectatorMatchTest : public Testing::SeededMatchTest {
 protected:
  static RuntimeSpectatorController* Spectator() { return engine::FindObjectOfType<RuntimeSpectatorController>(); }
  // Relies on the title and the target line coming before the button labels. A hidden canvas gives
  // an empty list, so the result may be indexed only while spectating.
  static Texts Header() {
    Texts shown = Driver::VisibleTexts(RuntimeSpectatorController::kCanvasName);
    if (shown.size() > 2) shown.resize(2);  // the buttons' labels follow
    return shown;
  }
  static Networking::RemotePlayerProxy* AddRemote(const char* name, const char* playerId, const engine::Vector3& at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* proxy = go->AddComponent<Networking::RemotePlayerProxy>().get();
    proxy->SetPlayerId(playerId);
    return proxy;
  }
  static void Eliminate(Participant* p) { p->GetComponent<Player::PlayerVitals>()->ForceKill(); }
};

// Teammates first, then the other players of this device in creation order, then remote players.
TEST_F(SpectatorMatchTest, AnEliminatedPlayerWatchesTeammatesFirstAndStepsThroughTheOthers) {
  BootMatch();
  RuntimeSpectatorController* spectator = Spectator();
  ASSERT_NE(spectator, nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<RuntimeSpectatorController>().size(), 1u);
  EXPECT_TRUE(spectator->RuntimeReady());
  EXPECT_TRUE(Header().empty()) << "hidden while not spectating";
  RunUntilActive();
  std::vector<Participant*> bots = LivingBots();
  ASSERT_EQ(bots.size(), 9u);
  Local()->SetTeamId("squad-7");
  bots[3]->SetTeamId("squad-7");
  AddRemote("Remote", "remote-user-123", {40.0f, 0.0f, 40.0f});
  // This one also gets vitals and a participant below, so it has to be listed once, under the
  // participant's name, and not again as a remote player.
  Networking::RemotePlayerProxy* withParticipant = AddRemote("RemoteBot", "bot:001", {0.0f, 0.0f, 0.0f});
  withParticipant->gameObject()->AddComponent<Player::PlayerVitals>();
  withParticipant->gameObject()->AddComponent<Participant>()->ConfigureAsBot("Stand-in");
  for (std::size_t i = 6; i < 9; ++i) Eliminate(bots[i]);  // of eleven, eight are left

  Eliminate(Local());
  // No frame has been stepped since the kill, so the view has to open from the elimination event
  // itself.
  ASSERT_TRUE(spectator->IsSpectating());
  // Eight participants were still alive when the local player fell, itself included, hence #8. The
  // plain remote has no participant and is not counted.
  EXPECT_EQ(Header(), (Texts{"ELIMINATED  #8", "SPECTATING  Bot 4"}));
  std::vector<std::string> order;
  for (const auto& t : spectator->Targets()) order.push_back(t.Name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Bot 4", "Bot 1", "Bot 2", "Bot 3", "Bot 5", "Bot 6", "Stand-in", "remote-use"}))
      << "a remote player is named by the first ten characters of its id";
  EXPECT_EQ(engine::GameObject::Find("MobileCombatHUD"), nullptr);

  // PREV from the first wraps to the last, NEXT from the last to the first; NEXT twice from the second.
  ASSERT_TRUE(Driver::Tap("PREV"));
  EXPECT_EQ(spectator->CurrentTargetName(), "remote-use");
  ASSERT_TRUE(Driver::Tap("NEXT"));
  EXPECT_EQ(spectator->CurrentTargetName(), "Bot 4");
  ASSERT_TRUE(Driver::Tap("NEXT"));
  ASSERT_TRUE(Driver::Tap("NEXT"));
  // From Bot 4 at index 0, two steps pass Bot 1 and land on Bot 2 at index 2.
  EXPECT_EQ(Header()[1], "SPECTATING  Bot 2");

  // The followed target dies: the list is rebuilt and its first followed.
  Eliminate(bots[1]);
  Step();
  EXPECT_EQ(spectator->CurrentTargetName(), "Bot 4");
  EXPECT_EQ(spectator->AvailableTargetCount(), 7);

  // The camera follows from behind and above, covering 1 - e^(-8/30) of the way each 1/30 s frame.
  while (spectator->CurrentTargetName() != "remote-use") ASSERT_TRUE(Driver::Tap("NEXT"));
  engine::Transform* target = engine::GameObject::Find("Remote")->transform();
  engine::Transform* camera = engine::Camera::main()->transform();
  const engine::Vector3 desired = target->position() + target->rotation() * engine::Vector3(0.45f, 2.15f, -4.25f);
  // Measured before the step against a fixed desired point, so the target must stand still during
  // that frame.
  const float before = (desired - camera->position()).magnitude();
  Step(1.0f / 30.0f);
  const float after = (desired - camera->position()).magnitude();
  // The share of the distance left over is e^(-8/30), about 0.766, wherever the camera began, so
  // the ratio tests the rate without knowing the starting point.
  EXPECT_NEAR(1.0f - after / before, 1.0f - std::exp(-8.0f / 30.0f), 1e-4f);
  EXPECT_NEAR(1.0f - after / before, 0.234f, 5e-4f);
  RunFor(3.0);
  // After three seconds about e^(-24) of the distance is left, so the aim is tested from a settled
  // position. A dot product above 0.999 allows an error of less than 3 degrees.
  const engine::Vector3 toLook = target->position() + engine::Vector3(0.0f, 1.45f, 0.0f) - camera->position();
  EXPECT_GT(engine::Vector3::Dot(camera->forward(), toLook.normalized()), 0.999f) << "looking at the target";

  // The end hands over to the results.
  Manager()->ApplyAuthoritativeState(1, 10, "", true);
  // Checked without stepping a frame, so the view has to close on the phase event and not in a
  // later update.
  EXPECT_FALSE(spectator->IsSpectating());
  EXPECT_TRUE(Header().empty());
}

TEST_F(SpectatorMatchTest, WithNobodyLeftTheTargetReadsNoPlayerAndTheButtonsStillWork) {
  BootMatch();
  RunUntilActive();
  Manager()->SetNetworkAuthoritative(true);  // the relay ends this match, not the last one standing
  Networking::RemotePlayerProxy* remote = AddRemote("Remote", "", {10.0f, 0.0f, 10.0f});
  Eliminate(Local());
  RuntimeSpectatorController* spectator = Spectator();
  ASSERT_TRUE(spectator->IsSpectating());
  for (auto* bot : LivingBots()) Eliminate(bot);
  Step();
  EXPECT_EQ(spectator->CurrentTargetName(), "Player") << "a remote player without an id";
  remote->SetIsAlive(false);
  Step();
  // The nine bots and the local player make ten; the living remote has no participant and does not
  // raise the placement.
  EXPECT_EQ(Header(), (Texts{"ELIMINATED  #10", "NO PLAYER"}));
  EXPECT_EQ(spectator->TargetIndex(), -1);
  // With no targets there is nothing to wrap around to, so stepping either way must leave the text
  // as it is.
  ASSERT_TRUE(Driver::Tap("NEXT"));
  ASSERT_TRUE(Driver::Tap("PREV"));
  EXPECT_EQ(Header()[1], "NO PLAYER");
}

TEST_F(SpectatorMatchTest, TheTitleCarriesThePlacementAtLeastFirst) {
  BootMatch();
  RuntimeSpectatorController* spectator = Spectator();
  for (const auto& [placement, title] :
       std::vector<std::pair<int, std::string>>{{7, "ELIMINATED  #7"}, {0, "ELIMINATED  #1"}}) {
    spectator->BeginSpectating(placement);
    EXPECT_EQ(Header()[0], title);
    // Closes the view so that the next placement is tested from a fresh start.
    spectator->EndSpectating();
  }
  // Without a living target the controls still go, but no spectator screen shows.
  for (auto* bot : LivingBots()) Eliminate(bot);
  spectator->BeginSpectating(2);
  EXPECT_FALSE(spectator->IsSpectating());
  EXPECT_TRUE(Header().empty());
  EXPECT_FALSE(Local()->GetComponent<Input::MobileGameplayAdapter>()->enabled());
}

}  // namespace
}  // namespace Zor::Hud
