#pragma once
// engine::Input: the touch, keyboard and mouse state of the current frame, per application.
//
// A platform backend (or a test) feeds events with the Begin/Move/End, Press/Release and Set calls, normally between
// frames; readers see a change at once. Per-frame facts (keys and buttons down or up this frame, touch and mouse
// deltas, typed text) last until the end of the frame in which they were seen: the end-of-frame step clears them,
// turns Began and Moved touches into Stationary ones and drops Ended and Canceled touches. A touch begun and ended
// before any frame saw it is reported as Began in the next frame and as Ended in the one after, so a tap is never
// lost. The screen's size, density, orientation and safe area are engine::Screen.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Input {
 public:
  /// Mouse axes ("Mouse X", "Mouse Y") are the pixel delta of this frame times this factor.
  static constexpr float kMouseAxisScale = 0.1f;

  // ---- Reading ----

  /// Number of touches this frame (Ended and Canceled ones included for their last frame).
  static int touchCount();
  /// The touch at `index` (in the order the fingers went down); an index out of range logs an error and gives a
  /// default touch.
  static Touch GetTouch(int index);
  /// Every touch of this frame.
  static std::vector<Touch> touches();

  /// True while the key is held.
  static bool GetKey(KeyCode key);
  /// True in the frame the key went down.
  static bool GetKeyDown(KeyCode key);
  /// True in the frame the key went up.
  static bool GetKeyUp(KeyCode key);
  /// True while any key or mouse button is held.
  static bool anyKey();

  /// True once a mouse has reported a position or a button.
  static bool mousePresent();
  /// Mouse position in screen pixels from the bottom-left corner (z is 0).
  static Vector3 mousePosition();
  /// Mouse movement in pixels this frame.
  static Vector2 mouseDelta();
  /// Button 0 left, 1 right, 2 middle: held, went down this frame, went up this frame. Other numbers log an error and
  /// give false.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// "Mouse X" / "Mouse Y": this frame's mouse delta times kMouseAxisScale. Unknown names log an error (once per
  /// name) and give 0.
  static float GetAxis(std::string_view axisName);
  /// Text typed this frame (UTF-8; "\b" for a backspace, "\n" for a return).
  static std::string inputString();

  // ---- Feeding (platform backend and tests) ----

  /// A finger touches down at `position`. A finger id already down is moved there instead (with a warning).
  static void BeginTouch(int fingerId, const Vector2& position);
  /// A finger moves to `position`; an unknown finger id logs a warning and is ignored.
  static void MoveTouch(int fingerId, const Vector2& position);
  /// A finger lifts; an unknown finger id logs a warning and is ignored.
  static void EndTouch(int fingerId);
  /// The system takes a touch away.
  static void CancelTouch(int fingerId);

  /// A key goes down (ignored while it is held) or up (ignored while it is not held).
  static void PressKey(KeyCode key);
  static void ReleaseKey(KeyCode key);

  /// Moves the mouse (the movement adds to this frame's delta).
  static void SetMousePosition(const Vector2& position);
  /// A mouse button goes down or up (0 left, 1 right, 2 middle).
  static void PressMouseButton(int button);
  static void ReleaseMouseButton(int button);

  /// Appends typed text for this frame.
  static void TypeText(std::string_view utf8);

  /// Releases every key, button and touch and clears the frame's facts (e.g. when the application loses focus).
  static void ResetInputAxes();
};

}  // namespace engine
