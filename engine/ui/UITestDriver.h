#pragma once
// engine::testing::UITestDriver: drives user-interface screens from tests through the real input path (Input feeds,
// one frame per step, the event system's dispatch), and reads what they show.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  /// Puts a finger down on the centre of the active object named `objectName` and runs one frame; false (and
  /// nothing happens) when there is none or it has no rectangle. The finger stays down until Release.
  static bool Press(std::string_view objectName, int fingerId = 0);
  /// Puts a finger down at a screen position and runs one frame.
  static void Press(const Vector2& screenPoint, int fingerId = 0);
  /// Moves a finger that is down to a screen position and runs one frame.
  static void MoveTo(const Vector2& screenPoint, int fingerId = 0);
  /// Lifts a finger and runs one frame.
  static void Release(int fingerId = 0);
  /// Holds a key down for `frames` frames, then releases it (one more frame).
  static void HoldKey(KeyCode key, int frames);
  /// Types into the text input named `objectName` as a player does: taps it (which focuses it), types `text` in one
  /// frame and presses Return (which ends the editing). False (and nothing happens) when Tap finds nothing.
  static bool TypeInto(std::string_view objectName, std::string_view text);
  /// What the active object named `objectName` shows: its input field's text (or placeholder while empty), else the
  /// visible text of its text component, else of the first active text below it. nullopt when there is no such
  /// object or text, or the text is switched off.
  static std::optional<std::string> VisibleText(std::string_view objectName);
  /// The visible texts at and below the active object named `rootName`, in hierarchy order: each active, enabled
  /// text that is not blank and not drawn fully transparent. Empty when there is no such object.
  static std::vector<std::string> VisibleTexts(std::string_view rootName);

  /// One screen-space overlay canvas and the texts it shows.
  struct CanvasTexts {
    std::string canvas;  ///< the root canvas object's name
    int sortingOrder = 0;
    std::vector<std::string> texts;  ///< VisibleTexts of the canvas, in hierarchy order
  };
  /// Every active root overlay canvas, topmost first (as pointer hits see them), with its visible texts.
  static std::vector<CanvasTexts> ScreenTexts();

 private:
  static void Step();
};

}  // namespace engine::testing
