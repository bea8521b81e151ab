#pragma once
// TapScript: the app's `--tap NAME` list played through the real input path. From 1 s of unscaled time on, one tap a
// second, in the given order: a finger goes down on the centre of the active object of that name before one frame
// and lifts before the next, so the event system sees a press and a release as it does for a player. A name that no
// active object with a rectangle carries logs a warning and is skipped. Call BeforeFrame before every frame.
#include <cstddef>
#include <string>
#include <vector>

namespace Zor::App {

class TapScript {
 public:
  /// Unscaled seconds of the first tap, and between taps.
  static constexpr double kFirstTapAt = 1.0;
  static constexpr double kInterval = 1.0;
  /// The finger the taps use.
  static constexpr int kFingerId = 0;

  explicit TapScript(std::vector<std::string> names) : names_(std::move(names)) {}

  /// Lifts the finger put down before the last frame, or puts it down for the next tap that is due.
  void BeforeFrame();
  /// True once every tap was made or skipped and the finger is up.
  bool Done() const { return next_ >= names_.size() && !fingerDown_; }

 private:
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  bool fingerDown_ = false;
};

}  // namespace Zor::App
