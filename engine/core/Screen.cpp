/*
 * Holds the screen's settings in one process-wide record that the static accessors read and write.
 * The safe area follows the resolution until SetSafeArea is called, then stays as set until Reset.
 */
#include "engine/core/Screen.h"

#include <algorithm>

namespace engine {
namespace {
struct State {
  int width = 1920, height = 1080;
  float dpi = 160.0f;
  Rect safe{0, 0, 1920, 1080};
  bool safeSet = false;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  int sleep = -2;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetResolution(int w, int h) {
  auto& s = S();
  // Each side is raised to at least 1, so SetResolution(0, 720) gives 1x720 and neither side is
  // ever zero.
  s.width = std::max(1, w);
  s.height = std::max(1, h);
  if (!s.safeSet) s.safe = Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
}
float Screen::dpi() { return S().dpi; }
void Screen::SetDpi(float dpi) { S().dpi = dpi; }
Rect Screen::safeArea() { return S().safe; }
void Screen::SetSafeArea(const Rect& area) {
  S().safe = area;
  S().safeSet = true;
}
ScreenOrientation Screen::orientation() { return S().orientation; }
void Screen::SetOrientation(ScreenOrientation o) { S().orientation = o; }
int Screen::sleepTimeout() { return S().sleep; }
void Screen::SetSleepTimeout(int seconds) { S().sleep = seconds; }
// A fresh State also clears safeSet, so the safe area follows the resolution again.
void Screen::Reset() { S() = State(); }

}  // namespace engine
