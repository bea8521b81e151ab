/*
 * Plays a list of named taps as touches, one action per frame: lift the finger, or press the next
 * name that is due.
 */
#include "app/lib/TapScript.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/UITestDriver.h"

namespace Zor::App {

void TapScript::BeforeFrame() {
  if (fingerDown_) {
    engine::Input::EndTouch(kFingerId);
    fingerDown_ = false;
    return;
  }
  if (next_ >= names_.size()) return;
  const double due = kFirstTapAt + kInterval * static_cast<double>(next_);
  // The small slack keeps a clock that rounds just below the due time from delaying the tap by a
  // frame.
  if (engine::Time::unscaledTimeAsDouble() + 1e-6 < due) return;
  // Moves on before the lookup, so a name that is not shown is not retried.
  const std::string& name = names_[next_++];
  const auto point = engine::testing::UITestDriver::ScreenCenter(name);
  if (!point) {
    engine::Log::Warning("ZOR App: --tap " + name + ": no such object is shown; the tap is skipped.");
    return;
  }
  engine::Log::Info("ZOR App: tapping " + name);
  engine::Input::BeginTouch(kFingerId, *point);
  fingerDown_ = true;
}

}  // namespace Zor::App
