#pragma once
// engine::Screen: the (headless) screen's size in pixels, its density, orientation and safe area. The app sets them
// from flags; tests set them directly.
#include "engine/math/Rect.h"

namespace engine {

/// The screen's orientation.
enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

class Screen {
 public:
  static int width();
  static int height();
  /// Sets the size in pixels (the safe area follows unless set after).
  static void SetResolution(int width, int height);
  /// Dots per inch (0 when unknown).
  static float dpi();
  static void SetDpi(float dpi);
  /// The area not covered by notches or system bars, in pixels (defaults to the whole screen).
  static Rect safeArea();
  static void SetSafeArea(const Rect& area);
  static ScreenOrientation orientation();
  static void SetOrientation(ScreenOrientation o);
  /// Seconds before the screen sleeps (-1: never).
  static int sleepTimeout();
  static void SetSleepTimeout(int seconds);
  /// Restores 1920x1080, 160 dpi, full safe area, landscape.
  static void Reset();
};

}  // namespace engine
