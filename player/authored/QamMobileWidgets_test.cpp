// The authored battlefield's touch widgets and match HUD against a real authored controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/EngineTest.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "player/authored/QamMatchHudRuntime.h"
#include "player/authored/QamMobileControlButton.h"
#include "player/authored/QamMobileLookArea.h"
#include "player/authored/QamVirtualJoystick.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Vector2;
using engine::Vector3;

// Each test gets a fresh player that carries the controller and no weapon, inventory or vehicle,
// so the tests read results from the controller's getters or from the QAM_ lines it logs.
class QamMobileWidgetsTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    player = engine::GameObject::Create("VorudodoPlayer");
    runtime = player->AddComponent<QamVorudodoGameplayRuntime>().get();
  }
  // Builds an event with a position and no event system. Handlers take the event by non-const
  // reference, so callers must keep the result in a named variable; a temporary would not bind.
  engine::PointerEventData At(Vector2 position) {
    engine::PointerEventData data(nullptr);
    data.position = position;
    return data;
  }
  // A 200 x 200 joystick centred at screen (100, 100).
  QamVirtualJoystick* MakeJoystick() {
    auto* go = engine::GameObject::Create("Joystick");
    auto* joystick = go->AddComponent<QamVirtualJoystick>().get();
    // The joystick's own requirement puts the RectTransform on the object, so it is there to fetch
    // without being added here.
    auto* rect = go->GetComponent<engine::RectTransform>();
    rect->SetSizeDelta({200, 200});
    go->transform()->SetPosition({100, 100, 0});
    joystick->Configure(runtime);
    return joystick;
  }
  // SetMobileMove logs one line per call, so this count is the number of changes sent, and it
  // shows up any resending of an unchanged direction.
  int MoveLines() { return log().CountContaining("QAM_MOBILE_MOVE"); }

  engine::GameObject* player = nullptr;
  QamVorudodoGameplayRuntime* runtime = nullptr;
};

TEST_F(QamMobileWidgetsTest, TheJoystickSendsOnlyChangesBeyondItsDeadZone) {
  QamVirtualJoystick* joystick = MakeJoystick();
  auto down = At({100, 100 + 22});  // exactly on the 0.22 border: not pressed
  joystick->OnPointerDown(down);
  EXPECT_EQ(MoveLines(), 0);
  // The offset (80, 80) over half-size 100 gives (0.8, 0.8). Its squared length 1.28 is above 1,
  // so it is scaled to about 0.71 on each axis, still beyond 0.22 for both up and right.
  auto upRight = At({180, 180});
  joystick->OnDrag(upRight);
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=0 pressed=True"));
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=3 pressed=True"));
  EXPECT_EQ(MoveLines(), 2);
  log().Clear();
  // Now (0, 0.9): up stays held and so sends no line, which is why the count is one.
  auto up = At({100, 190});  // up-right to up: only right released
  joystick->OnDrag(up);
  EXPECT_EQ(MoveLines(), 1);
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=3 pressed=False"));
  log().Clear();
  // The offset (-1000, 0) becomes (-10, 0) and is then scaled to (-1, 0).
  auto farLeft = At({-900, 100});  // outside the rectangle still counts, normalised
  joystick->OnDrag(farLeft);
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=0 pressed=False"));
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=2 pressed=True"));
  log().Clear();
  joystick->OnPointerUp(farLeft);
  EXPECT_EQ(MoveLines(), 1);  // only the held left goes
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=2 pressed=False"));
  // Disabling releases what is held.
  auto downRight = At({190, 10});
  joystick->OnDrag(downRight);
  log().Clear();
  // This reaches Send through OnDisable, with no pointer event; down is direction 1 and right is
  // direction 3.
  joystick->SetEnabled(false);
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=1 pressed=False"));
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=3 pressed=False"));
  EXPECT_EQ(MoveLines(), 2);
}

TEST_F(QamMobileWidgetsTest, ButtonsPressHoldAndLetGoTheirActions) {
  auto* go = engine::GameObject::Create("Button");
  auto* button = go->AddComponent<QamMobileControlButton>().get();
  auto data = At({0, 0});
  // Held actions end on release and on the pointer leaving.
  for (bool leave : {false, true}) {
    button->Configure(runtime, QamMobileControlAction::Aim);
    button->OnPointerDown(data);
    // A frame is needed because the press only sets a flag; the controller works out its aiming
    // state from it in Update.
    Step();
    EXPECT_TRUE(runtime->IsAiming());
    leave ? button->OnPointerExit(data) : button->OnPointerUp(data);
    Step();
    EXPECT_FALSE(runtime->IsAiming());
  }
  button->Configure(runtime, QamMobileControlAction::Right);
  button->OnPointerDown(data);
  // No frame is needed here, as SetMobileMove logs during the call itself.
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=3 pressed=True"));
  button->OnPointerExit(data);
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=3 pressed=False"));
  // One-shot actions act on the press only.
  button->Configure(runtime, QamMobileControlAction::Crouch);
  button->OnPointerDown(data);
  button->OnPointerUp(data);
  // Crouching is a toggle, so a release that acted too would have stood the player up again.
  EXPECT_TRUE(runtime->IsCrouching());
  button->Configure(runtime, QamMobileControlAction::Reload);
  button->OnPointerDown(data);
  // The controller has no weapon, so the request is logged but refused.
  EXPECT_TRUE(log().Contains("QAM_RELOAD_REQUEST started=False"));
  button->Configure(runtime, QamMobileControlAction::Vehicle);
  button->OnPointerDown(data);
  // There is no vehicle to find, so the search ends without an entry.
  EXPECT_FALSE(runtime->IsDriving());
  // Without a target nothing happens.
  button->Configure(nullptr, QamMobileControlAction::Crouch);
  button->OnPointerDown(data);
  // Still crouched from the earlier press: a toggle that got through without a target would have
  // turned this false.
  EXPECT_TRUE(runtime->IsCrouching());
}

TEST_F(QamMobileWidgetsTest, LookDragsTurnTheCameraByThePixelsMoved) {
  auto* look = engine::GameObject::Create("Look")->AddComponent<QamMobileLookArea>().get();
  look->Configure(runtime);
  // Runs the controller once before the starting angles are read, so that its setup does not count
  // as part of the drag.
  Step();
  const float yaw0 = runtime->Yaw();
  const float pitch0 = runtime->Pitch();
  // The drags move (20, 20) and then (40, 20), each measured from the previous position, and both
  // arrive before one frame. They must add up to (60, 40), a yaw change of +3.3 and a pitch change
  // of -1.8 degrees.
  auto press = At({500, 300});
  look->OnPointerDown(press);
  auto drag1 = At({520, 320});
  look->OnDrag(drag1);
  auto drag2 = At({560, 340});
  look->OnDrag(drag2);
  Step();
  EXPECT_NEAR(runtime->Yaw(), yaw0 + 60 * 0.055f, 1e-4f);
  EXPECT_NEAR(runtime->Pitch(), pitch0 - 40 * 0.045f, 1e-4f);  // dragging upward looks up
}

TEST_F(QamMobileWidgetsTest, TheZoneLineCountsDownInMinutesAndSeconds) {
  using State = SafeZoneController::PhaseState;
  struct Row {
    State state;
    int phase;
    float seconds;
    const char* text;
  };
  // Seconds round up, so 125.2 becomes 126 and shows 02:06, and 59.01 carries over to 01:00. A
  // negative phase shows as zone 1, minutes may take three digits, and negative time shows as
  // zero.
  for (const Row& r : std::vector<Row>{{State::Waiting, 0, 125.2f, "ZONE 1\n02:06"},
                                       {State::Waiting, -3, 5.0f, "ZONE 1\n00:05"},
                                       {State::Waiting, 2, 6000.0f, "ZONE 3\n100:00"},
                                       {State::Shrinking, 1, 59.01f, "MOVE\n01:00"},
                                       {State::Complete, 4, -3.0f, "FINAL\n00:00"}}) {
    EXPECT_EQ(QamMatchHudRuntime::ZoneLine(r.state, r.phase, r.seconds), r.text);
  }
}

TEST_F(QamMobileWidgetsTest, TheHudShowsOneAliveNoZoneAndTheControllersHealth) {
  auto vitals = player->AddComponent<Player::PlayerVitals>();
  auto* canvas = engine::GameObject::Create("Canvas");
  auto* alive = engine::GameObject::Create("Alive", canvas->transform())->AddComponent<engine::Text>().get();
  auto* zone = engine::GameObject::Create("Zone", canvas->transform())->AddComponent<engine::Text>().get();
  auto* health = engine::GameObject::Create("Health", canvas->transform())->AddComponent<engine::Text>().get();
  auto* bar = engine::GameObject::Create("Bar", canvas->transform())->AddComponent<engine::Image>().get();
  auto* hud = engine::GameObject::Create("Hud")->AddComponent<QamMatchHudRuntime>().get();
  hud->Configure(nullptr, nullptr, nullptr, alive, zone, health, bar);
  hud->Configure(nullptr, nullptr, nullptr, alive, zone, health, bar);  // binding twice does not double
  Step();
  // Only null pointers and widgets were passed in, so the HUD has to find the player's vitals by
  // itself.
  EXPECT_EQ(hud->playerVitals.get(), vitals.get());
  EXPECT_EQ(alive->text(), "1  ALIVE");
  EXPECT_EQ(zone->text(), "ZONE");
  EXPECT_EQ(health->text(), "HP  100");
  vitals->ApplyAuthoritativeHealth(0.4f);
  // No frame runs between the change and the check, so the HUD must react to the change itself.
  // Health 0.4 rounds up to 1, so a living player never reads zero, while the bar keeps the exact
  // share: 0.4 of 100 is 0.004.
  EXPECT_EQ(health->text(), "HP  1");
  EXPECT_NEAR(bar->transform()->localScale().x, 0.004f, 1e-5f);
  vitals->ForceKill();
  EXPECT_EQ(health->text(), "HP  0");
  EXPECT_EQ(bar->transform()->localScale().x, 0.0f);  // an empty bar
}

}  // namespace
}  // namespace Zor::BattleRoyale
