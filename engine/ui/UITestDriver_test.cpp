#include "engine/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

using testing::UITestDriver;

class UITestDriverTest : public testing::EngineTest {};

class HeldKeyProbe : public Behaviour {
  ZOR_COMPONENT(HeldKeyProbe)
 public:
  int down = 0, held = 0, up = 0;
  void Update() override {
    down += Input::GetKeyDown(KeyCode::F1);
    held += Input::GetKey(KeyCode::F1);
    up += Input::GetKeyUp(KeyCode::F1);
  }
};

TEST_F(UITestDriverTest, HoldKeyHoldsForTheGivenFrames) {
  auto probe = GameObject::Create("Probe")->AddComponent<HeldKeyProbe>();
  UITestDriver::HoldKey(KeyCode::F1, 4);
  EXPECT_EQ(probe->down, 1);
  EXPECT_EQ(probe->held, 4);
  EXPECT_EQ(probe->up, 1);
}

TEST_F(UITestDriverTest, VisibleTextReadsTheNamedObjectOrItsFirstTextBelow) {
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* badge = GameObject::Create("TopBadge", canvas->transform());
  badge->AddComponent<RectTransform>()->SetSizeDelta({330, 58});
  auto* label = GameObject::Create("Label", badge->transform());
  auto text = label->AddComponent<Text>();
  text->SetText("<b>QAM</b> // BATTLE ROYALE");
  label->GetComponent<RectTransform>()->SetSizeDelta({330, 58});

  EXPECT_EQ(UITestDriver::VisibleText("TopBadge"), "QAM // BATTLE ROYALE");
  EXPECT_EQ(UITestDriver::VisibleText("Label"), "QAM // BATTLE ROYALE");
  text->SetEnabled(false);
  EXPECT_EQ(UITestDriver::VisibleText("Label"), std::nullopt);
  badge->SetActive(false);
  EXPECT_EQ(UITestDriver::VisibleText("TopBadge"), std::nullopt);
  EXPECT_EQ(UITestDriver::VisibleText("Missing"), std::nullopt);
}

TEST_F(UITestDriverTest, ScreenCenterOfAnAnchoredElement) {
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* go = GameObject::Create("Fire", canvas->transform());
  auto rt = go->AddComponent<RectTransform>();
  rt->SetAnchorMin({0.875f, 0.13f});
  rt->SetAnchorMax({0.875f, 0.13f});
  auto c = UITestDriver::ScreenCenter("Fire");
  ASSERT_TRUE(c.has_value());
  EXPECT_NEAR(c->x, 1680, 1e-3f);
  EXPECT_NEAR(c->y, 140.4f, 1e-3f);
}

}  // namespace
}  // namespace engine
