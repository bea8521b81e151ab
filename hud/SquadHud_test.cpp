// The squad pieces: the FOLLOW button of a squad drop in the booted match, and the teammate markers in a small scene
// with a camera at the origin looking along +z.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Screen.h"
#include "hud/SquadDropFollowHudRuntime.h"
#include "hud/SquadTeamHudRuntime.h"
#include "hud/testing/SeededMatchTest.h"

namespace Zor::Hud {
namespace {

using BattleRoyale::MatchParticipant;
using BattleRoyale::SquadDropFollowController;
using engine::Vector3;

class SquadFollowMatchTest : public Testing::SeededMatchTest {
 protected:
  static SquadDropFollowHudRuntime* Hud() { return engine::FindObjectOfType<SquadDropFollowHudRuntime>(); }
  static std::string Label() { return Driver::VisibleText("SquadFollowButton").value_or(""); }
  /// The local player and the first two bots on one squad "alpha", the bots boarded on the local player's plane
  /// (the match's bots start on the ground).
  void FormSquad() {
    Local()->SetTeamId("alpha");
    const auto bots = LivingBots();
    ASSERT_GE(bots.size(), 3u);
    auto* seat = Local()->GetComponent<BattleRoyale::DropPlanePassenger>();
    ASSERT_TRUE(seat && seat->IsAboard());
    engine::Transform* cabin = Local()->transform()->parent();
    for (int i = 0; i < 2; ++i) {
      bots[i]->SetTeamId("alpha");
      Board(bots[i], seat->Plane(), cabin);
    }
  }
  static void Board(Participant* bot, BattleRoyale::DropPlaneController* plane, engine::Transform* cabin) {
    bot->gameObject()->AddComponent<BattleRoyale::ParachuteController>();
    bot->gameObject()->AddComponent<BattleRoyale::DropPlanePassenger>()->Configure(plane, cabin);
  }
};

TEST_F(SquadFollowMatchTest, TheButtonOffersTheNearestTeammateAboardAndUnderCanopyButNotOnceLanded) {
  BootMatch();
  ASSERT_NE(Hud(), nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<SquadDropFollowHudRuntime>().size(), 1u);
  EXPECT_TRUE(Hud()->RuntimeReady());
  RunFor(0.5);
  EXPECT_FALSE(Hud()->ButtonVisible()) << "solo: no teammate";
  EXPECT_EQ(Hud()->Candidate(), nullptr);

  FormSquad();
  const auto bots = LivingBots();
  RunFor(0.4);
  // Aboard, every passenger sits at the cabin's origin: the tie goes to the first found.
  ASSERT_TRUE(Hud()->ButtonVisible());
  EXPECT_EQ(Hud()->Candidate(), bots[0]);
  EXPECT_EQ(Label(), "FOLLOW  " + bots[0]->DisplayName());
  EXPECT_NE(Local()->GetComponent<SquadDropFollowController>(), nullptr) << "added to the local player";

  // A tap follows and relabels; the label is switched within the tap's handler, before any later frame.
  ASSERT_TRUE(Driver::Tap("SquadFollowButton"));
  auto* follow = Local()->GetComponent<SquadDropFollowController>();
  EXPECT_TRUE(follow->IsFollowing());
  EXPECT_EQ(follow->Target(), bots[0]);
  EXPECT_EQ(Label(), "FOLLOWING  " + bots[0]->DisplayName());
  Hud()->ToggleFollow();
  EXPECT_FALSE(follow->IsFollowing());
  EXPECT_EQ(Label(), "FOLLOW  " + bots[0]->DisplayName());
  Hud()->ToggleFollow();
  EXPECT_EQ(Label(), "FOLLOWING  " + bots[0]->DisplayName());

  // A nameless teammate reads TEAMMATE.
  bots[0]->displayName = "  ";
  Step();
  EXPECT_EQ(Label(), "FOLLOWING  TEAMMATE");

  // After the jump, under the canopy: still offered; once landed: hidden even while following.
  auto* passenger = Local()->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* chute = Local()->GetComponent<BattleRoyale::ParachuteController>();
  ASSERT_TRUE(Driver::Tap("Jump"));
  ASSERT_TRUE(passenger->HasJumped());
  ASSERT_TRUE(chute->IsActive());
  Step();
  EXPECT_TRUE(Hud()->ButtonVisible());
  ASSERT_TRUE(RunUntil([&] { return !chute->IsActive(); }, 60.0));
  Step();
  EXPECT_FALSE(Hud()->ButtonVisible());
}

TEST_F(SquadFollowMatchTest, TheNearestLivingTeammateIsOfferedAndADeadOneIsNot) {
  BootMatch();
  FormSquad();
  const auto bots = LivingBots();
  // The second bot moved next to the local player's seat, the first far off (both still passengers).
  bots[0]->transform()->SetPosition(Local()->transform()->position() + Vector3(0.0f, 0.0f, 50.0f));
  bots[1]->transform()->SetPosition(Local()->transform()->position() + Vector3(0.0f, 0.0f, 5.0f));
  RunFor(0.4);
  EXPECT_EQ(Hud()->Candidate(), bots[1]);
  bots[1]->GetComponent<Player::PlayerVitals>()->ForceKill();
  RunFor(0.4);
  EXPECT_EQ(Hud()->Candidate(), bots[0]);
  Hud()->ToggleFollow();
  // While following, the one followed stays offered even when another is nearer.
  bots[0]->transform()->SetPosition(Local()->transform()->position() + Vector3(0.0f, 0.0f, 90.0f));
  bots[2]->SetTeamId("alpha");
  Board(bots[2], Local()->GetComponent<BattleRoyale::DropPlanePassenger>()->Plane(), Local()->transform()->parent());
  bots[2]->transform()->SetPosition(Local()->transform()->position() + Vector3(0.0f, 0.0f, 1.0f));
  RunFor(0.4);
  EXPECT_EQ(Hud()->Candidate(), bots[0]);
}

// ---- Markers ----

class SquadMarkerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    engine::GameObject* eye = engine::GameObject::Create("Eye");
    camera = eye->AddComponent<engine::Camera>().get();
    local = Participant("Me", {0.0f, 0.0f, 0.0f}, true);
    hud = engine::GameObject::Create("SquadTeamHudRuntime")->AddComponent<SquadTeamHudRuntime>().get();
    hud->gameplayCamera = camera;
  }
  static MatchParticipant* Participant(const std::string& name, const Vector3& at, bool isLocal = false,
                                       const std::string& team = "alpha") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* p = go->AddComponent<MatchParticipant>().get();
    p->isLocalPlayer = isLocal;
    p->displayName = name;
    p->teamId = team;
    return p;
  }
  engine::RectTransform* Rect(MatchParticipant* p) const {
    const auto* marker = hud->MarkerOf(p);
    return marker && marker->root ? marker->root->GetComponent<engine::RectTransform>() : nullptr;
  }
  Vector3 Pos(MatchParticipant* p) const {
    const auto* marker = hud->MarkerOf(p);
    return marker && marker->root ? marker->root->transform()->position() : Vector3(-1.0f, -1.0f, -1.0f);
  }
  std::string Text(MatchParticipant* p) const {
    const auto* marker = hud->MarkerOf(p);
    return marker && marker->label ? marker->label->text() : "";
  }
  bool Shown(MatchParticipant* p) const {
    const auto* marker = hud->MarkerOf(p);
    return marker && marker->root && marker->root->activeSelf();
  }

  engine::Camera* camera = nullptr;
  MatchParticipant* local = nullptr;
  SquadTeamHudRuntime* hud = nullptr;
};

TEST_F(SquadMarkerTest, MarkersArePlacedInPixelsClampedToTheEdgesAndReadWholeMetres) {
  MatchParticipant* ahead = Participant("Kaya", {0.0f, -2.35f, 10.0f});
  MatchParticipant* behind = Participant("Rook", {0.0f, 0.0f, -10.0f});
  MatchParticipant* side = Participant("Vale", {100.0f, 60.0f, 1.0f});
  MatchParticipant* near = Participant("Ash", {0.0f, 0.0f, 2.5f});
  MatchParticipant* nearer = Participant("", {0.0f, 0.0f, 3.5f});
  MatchParticipant* enemy = Participant("Other", {0.0f, 0.0f, 5.0f}, false, "bravo");
  Step();
  ASSERT_TRUE(hud->RuntimeReady());
  EXPECT_EQ(hud->MarkerCount(), 5) << "teammates only";
  EXPECT_EQ(hud->MarkerOf(enemy), nullptr);
  EXPECT_EQ(hud->VisibleMarkerCount(), 4);

  ASSERT_NE(Rect(ahead), nullptr);
  EXPECT_NEAR(Pos(ahead).x, 960.0f, 0.01f);
  EXPECT_NEAR(Pos(ahead).y, 540.0f, 0.01f);
  EXPECT_EQ(Text(ahead), "Kaya  10m");
  EXPECT_FALSE(Shown(behind));
  EXPECT_TRUE(Shown(side));
  EXPECT_FLOAT_EQ(Pos(side).x, 1920.0f - 100.0f);
  EXPECT_FLOAT_EQ(Pos(side).y, 1080.0f - 50.0f);
  EXPECT_EQ(Text(near), "Ash  2m") << "2.5 rounds to even";
  EXPECT_EQ(Text(nearer), "TEAMMATE  4m") << "3.5 rounds to even; a blank name";
  EXPECT_EQ(Rect(ahead)->sizeDelta(), engine::Vector2(176.0f, 34.0f));
  EXPECT_EQ(Rect(ahead)->gameObject()->name(), "SquadMarker_" + std::to_string(ahead->GetInstanceID()));

  // Turning the camera round puts the one behind in view and the one ahead out of it.
  camera->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
  Step();
  EXPECT_TRUE(Shown(behind));
  EXPECT_FALSE(Shown(ahead));

  // Without a camera the placement stays and nothing counts.
  hud->gameplayCamera = nullptr;
  engine::Destroy(camera->gameObject());
  Step();
  EXPECT_EQ(hud->VisibleMarkerCount(), 0);
  EXPECT_EQ(hud->MarkerCount(), 5);
}

TEST_F(SquadMarkerTest, AMarkerGoesAtTheNextLookUpAfterDeathOrDestructionAndAllGoWithoutATeam) {
  MatchParticipant* dies = Participant("Kaya", {0.0f, 0.0f, 5.0f});
  MatchParticipant* destroyed = Participant("Rook", {1.0f, 0.0f, 5.0f});
  MatchParticipant* stays = Participant("Vale", {-1.0f, 0.0f, 5.0f});
  Step();
  ASSERT_EQ(hud->MarkerCount(), 3);
  engine::Ref<engine::GameObject> deadMarker = hud->MarkerOf(dies)->root;
  dies->GetComponent<Player::PlayerVitals>()->ForceKill();
  engine::Destroy(destroyed->gameObject());
  Step();
  EXPECT_EQ(hud->MarkerCount(), 3) << "kept until the next look-up";
  RunFor(0.4);
  EXPECT_EQ(hud->MarkerCount(), 1);
  EXPECT_NE(hud->MarkerOf(stays), nullptr);
  EXPECT_FALSE(deadMarker.valid()) << "its object destroyed";

  // A solo player (blank team) has no markers.
  local->SetTeamId(" ");
  RunFor(0.4);
  EXPECT_EQ(hud->MarkerCount(), 0);
  EXPECT_EQ(hud->VisibleMarkerCount(), 0);
}

}  // namespace
}  // namespace Zor::Hud
