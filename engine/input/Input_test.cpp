/*
 * Feeds events by hand and runs frames with Step() to check how long each fact lasts. Key edges
 * are counted by a component during Update, as they are gone once the frame has ended. Touch,
 * mouse and text state is read directly between frames.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class InputTest : public testing::EngineTest {};

// Records what Update saw, to check what a frame reports between feeding and the end-of-frame clear.
class KeyProbe : public Behaviour {
  ZOR_COMPONENT(KeyProbe)
 public:
  int downFrames = 0, heldFrames = 0, upFrames = 0;
  void Update() override {
    // Each bool adds 0 or 1, so the totals are numbers of frames.
    downFrames += Input::GetKeyDown(KeyCode::Space);
    heldFrames += Input::GetKey(KeyCode::Space);
    upFrames += Input::GetKeyUp(KeyCode::Space);
  }
};

TEST_F(InputTest, KeyDownAndUpLastOneFrameWhileHeldLastsUntilRelease) {
  auto probe = GameObject::Create("probe")->AddComponent<KeyProbe>();
  Input::PressKey(KeyCode::Space);
  Input::PressKey(KeyCode::Space);  // repeat while held: no second down
  // The key is down in all three frames but new only in the first, hence 3 held and 1 down.
  for (int i = 0; i < 3; ++i) Step();
  Input::ReleaseKey(KeyCode::Space);
  Step();
  // A second frame after the release shows that the up event does not repeat.
  Step();
  EXPECT_EQ(probe->downFrames, 1);
  EXPECT_EQ(probe->heldFrames, 3);
  EXPECT_EQ(probe->upFrames, 1);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::LeftShift));
}

TEST_F(InputTest, TouchPhasesAdvanceEachFrameAndEndedTouchesLeave) {
  Input::BeginTouch(3, {100, 200});
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::MoveTouch(3, {110, 190});
  Input::MoveTouch(3, {130, 195});
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 3);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.position, Vector2(130, 195));
  // The sum of both moves from (100, 200): 10 + 20 across and -10 + 5 up.
  EXPECT_EQ(t.deltaPosition, Vector2(30, -5));
  Step();
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2::zero());
  Input::EndTouch(3);
  // This touch has been through a frame, so its end shows at once, unlike the tap in the next
  // test.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapFedBetweenTwoFramesIsReportedAsBeganThenEnded) {
  Input::BeginTouch(0, {5, 5});
  Input::EndTouch(0);
  // The lift is held back, and the touch still reads as Began until a frame has passed.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, BadTouchCallsAreLoggedAndIgnored) {
  Input::MoveTouch(9, {1, 1});
  Input::EndTouch(9);
  EXPECT_EQ(log().Count(LogType::Warning), 2);
  // With no touches, index 0 is out of range: it logs the error checked below and gives a default
  // Touch, whose finger id is 0.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_TRUE(log().Contains("out of range", LogType::Error));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MouseButtonsPositionAndAxes) {
  Input::SetMousePosition({100, 100});
  // Ends the frame so that the first position's delta is cleared and the next one counts from
  // (100, 100).
  Step();
  Input::SetMousePosition({130, 80});
  Input::PressMouseButton(1);
  EXPECT_EQ(Input::mousePosition(), Vector3(130, 80, 0));
  // 130 - 100 = 30 pixels, times 0.1, is 3; vertically 80 - 100 = -20 gives -2.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  Step();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButton(1));
  Input::ReleaseMouseButton(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FLOAT_EQ(Input::GetAxis("Wheel"), 0.0f);
  // Asked twice on purpose: the second call must not log again.
  EXPECT_FLOAT_EQ(Input::GetAxis("Wheel"), 0.0f);
  EXPECT_EQ(log().Count(LogType::Error), 2);  // button 7, and the unknown axis once
}

TEST_F(InputTest, TypedTextLastsOneFrame) {
  Input::TypeText("ab");
  // One accented letter as two UTF-8 bytes, which must be appended unchanged.
  Input::TypeText("\xC3\xA9");
  EXPECT_EQ(Input::inputString(), "ab\xC3\xA9");
  Step();
  EXPECT_EQ(Input::inputString(), "");
}

}  // namespace
}  // namespace engine
