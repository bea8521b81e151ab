#pragma once
// engine::testing::UITestDriver: drives user-interface screens from tests through the real input path (Input feeds,
// one frame per step, the event system's dispatch), and reads what they show.
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {
class GameObject;
}

namespace engine::testing {

class UITestDriver {
 public:
  /// Frame length of every step the driver takes.
  static constexpr float kFrame = 1.0f / 60.0f;

  /// The screen position of the centre of the active object's rectangle, or nullopt when there is no such object or
  /// it has no rectangle.
  static std::optional<Vector2> ScreenCenter(std::string_view objectName);
  static std::optional<Vector2> ScreenCenter(const GameObject* object);
  /// Taps (finger down, one frame, finger up, one frame) the centre of the active object named `objectName`; false
  /// (and nothing happens) when there is none or it has no rectangle. Whatever is on top there gets the tap.
  static bool Tap(std::string_view objectName, int fingerId = 0);
  /// Taps a screen position.
  static void TapAt(const Vector2& screenPoint, int fingerId = 0);
  /// Presses at `from`, moves to `to` in `steps` equal moves of one frame each, and releases.
  static void Drag(const Vector2& from, const Vector2& to, int steps = 5, int fingerId = 0);
  /// Holds a key down for `frames` frames, then releases it (one more frame).
  static void HoldKey(KeyCode key, int frames);
  /// What the active object named `objectName` shows: its input field's text (or placeholder while empty), else the
  /// visible text of its text component, else of the first active text below it. nullopt when there is no such
  /// object or text, or the text is switched off.
  static std::optional<std::string> VisibleText(std::string_view objectName);

 private:
  static void Step();
};

}  // namespace engine::testing
