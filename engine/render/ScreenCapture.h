#pragma once
// engine::ScreenCapture: writes what the screen shows to a PNG file. Without a render backend (headless) it writes a
// placeholder of the screen's size, filled with the main camera's background colour (black without one), and logs
// that it did.
#include <string>

namespace engine {

class ScreenCapture {
 public:
  /// Writes the capture to `filePath` (its folder is created); `superSize` (1..4) multiplies the size. False (with
  /// an error logged) when the file cannot be written.
  static bool CaptureScreenshot(const std::string& filePath, int superSize = 1);
  /// How many captures were written in this application.
  static int captureCount();
};

}  // namespace engine
