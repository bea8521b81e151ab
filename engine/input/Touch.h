#pragma once
// engine::Touch: one finger on the screen as seen in the current frame.
#include "engine/math/Vector2.h"

namespace engine {

/// What a finger did this frame.
enum class TouchPhase {
  Began = 0,       ///< touched down this frame
  Moved = 1,       ///< moved this frame
  Stationary = 2,  ///< down, not moved this frame
  Ended = 3,       ///< lifted this frame (reported for one frame, then gone)
  Canceled = 4     ///< taken away by the system this frame (reported for one frame, then gone)
};

struct Touch {
  /// Stable for the life of the touch; reused after the finger lifts.
  int fingerId = 0;
  /// Screen pixels from the bottom-left corner.
  Vector2 position;
  /// Movement in pixels since the previous frame.
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

}  // namespace engine
