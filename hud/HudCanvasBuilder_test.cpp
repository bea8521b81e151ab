/*
 * Holds the HUD builder to its conventions by building real objects and reading their components
 * back. The tests cover canvas set-up and the sort-order table, which graphics take touches, how
 * an event system is reused, repaired or made, and how the local participant is picked. The last
 * two change the scene step by step, so their expectations depend on the statements above them.
 */
#include "hud/HudCanvasBuilder.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Font.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UITestDriver.h"
#include "hud/MobileSafeArea.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

using B = HudCanvasBuilder;

class HudCanvasBuilderTest : public engine::testing::EngineTest {};

TEST_F(HudCanvasBuilderTest, CanvasesFollowTheConventions) {
  struct Case {
    const char* name;
    int order;
    bool buttons;
    bool safeArea;
  };
  // The rows vary the two flags: both on, safe area alone, both off. A raycaster or safe area
  // added regardless of its flag would fail a row.
  const Case cases[] = {{"ResultsCanvas", 500, true, true},
                        {"RuntimeStatusHUD", 90, false, true},
                        {"SquadTeamHudCanvas", 93, false, false}};
  for (const Case& c : cases) {
    engine::GameObject* go = B::CreateCanvas(c.name, c.order, c.buttons, c.safeArea);
    EXPECT_EQ(go->name(), c.name);
    EXPECT_EQ(go->transform()->parent(), nullptr);
    auto* canvas = go->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_TRUE(canvas->overrideSorting());
    EXPECT_EQ(canvas->sortingOrder(), c.order);
    auto* scaler = go->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->referenceResolution(), engine::Vector2(1920.0f, 1080.0f));
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 0.5f);
    // Presence is compared with the flag, so a raycaster that appears without buttons fails just
    // as a missing one does.
    EXPECT_EQ(go->GetComponent<engine::GraphicRaycaster>() != nullptr, c.buttons) << c.name;
    EXPECT_EQ(go->GetComponent<MobileSafeArea>() != nullptr, c.safeArea) << c.name;
  }
  // The stacking order of the match screen, by name.
  int touch = 0;
  // `touch` starts at 0, so the check after the loop also fails when the table has no such entry.
  for (const auto& entry : B::kSortOrders) {
    if (entry.canvas == "MobileCombatHUD") touch = entry.order;
  }
  EXPECT_EQ(touch, 100);
}

TEST_F(HudCanvasBuilderTest, TextsAndDecorationsAreNeverTapTargetsButButtonsAre) {
  engine::GameObject* canvas = B::CreateCanvas("Panel", 90, true);
  engine::Text* text = B::CreateText(canvas->transform(), "Title", "ALIVE", 22, engine::TextAnchor::MiddleCenter,
                                     engine::Color::white());
  EXPECT_FALSE(text->raycastTarget());
  EXPECT_EQ(text->font(), engine::Font::BuiltinDefault());
  B::SetBestFit(text, 10, 22);
  EXPECT_TRUE(text->resizeTextForBestFit());
  EXPECT_EQ(text->resizeTextMaxSize(), 22);
  EXPECT_FALSE(B::CreateImage(canvas->transform(), "Bar", engine::Color::red(), false)->raycastTarget());
  engine::Button* button =
      B::CreateButton(canvas->transform(), "Return", "RETURN TO LOBBY", engine::Color::black(), 24, engine::Color::white());
  EXPECT_TRUE(button->GetComponent<engine::Image>()->raycastTarget());
  EXPECT_EQ(button->targetGraphic(), button->GetComponent<engine::Image>());
  EXPECT_EQ(engine::testing::UITestDriver::VisibleText("Return"), "RETURN TO LOBBY");
}

TEST_F(HudCanvasBuilderTest, TheEventSystemIsFoundAndRepairedOrMade) {
  // The object is inactive and has no input module, so a single call has to find it, activate it
  // and add the module.
  auto* existing = engine::GameObject::Create("AuthoredEvents");
  auto* system = existing->AddComponent<engine::EventSystem>().get();
  existing->SetActive(false);
  EXPECT_EQ(B::EnsureEventSystem(), system);
  EXPECT_TRUE(existing->activeSelf());
  EXPECT_NE(existing->GetComponent<engine::StandaloneInputModule>(), nullptr) << "a module is added when missing";
  // A disabled component on an active object is a separate case from the inactive object above.
  system->SetEnabled(false);
  B::EnsureEventSystem();
  EXPECT_TRUE(system->enabled());
  // Destroyed at once, because the next call would otherwise find this system again instead of
  // making a new one.
  engine::DestroyImmediate(existing);
  engine::EventSystem* made = B::EnsureEventSystem();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject()->name(), "EventSystem");
  EXPECT_TRUE(made->gameObject()->isPersistent());
}

TEST_F(HudCanvasBuilderTest, TheLocalParticipantIsTheFirstMarkedLocal) {
  // Even with the fallback allowed the result is null while the scene holds no participant.
  EXPECT_EQ(B::FindLocalParticipant(true), nullptr);
  auto* bot = engine::GameObject::Create("Bot")->AddComponent<BattleRoyale::MatchParticipant>().get();
  bot->ConfigureAsBot("Bot");
  EXPECT_EQ(B::FindLocalParticipant(), nullptr);
  EXPECT_EQ(B::FindLocalParticipant(true), bot);
  // Created after the bot, so the fallback call below must prefer the local flag to the
  // participant it returned before.
  auto* me = engine::GameObject::Create("Me")->AddComponent<BattleRoyale::MatchParticipant>().get();
  me->ConfigureAsLocalPlayer("Me");
  EXPECT_EQ(B::FindLocalParticipant(), me);
  EXPECT_EQ(B::FindLocalParticipant(true), me);
  EXPECT_FALSE(B::IsMatchScene());
}

}  // namespace
}  // namespace Zor::Hud
