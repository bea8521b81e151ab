#pragma once
// engine::ScreenCapture: what the screen shows, as pixels or a PNG file. Without a render backend (headless) the
// picture is composed here: the screen's size times the super-size, filled with the main camera's background colour
// (black without one), then every registered overlay painter draws over it in registration order (the UI toolkit
// registers one that draws the overlay canvases). The picture's rows run bottom to top, as screen coordinates do.
#include <functional>
#include <string>

#include "engine/render/PngCodec.h"

namespace engine {

class ScreenCapture {
 public:
  /// Draws over a capture being composed; `scale` is screen pixels to capture pixels (the super-size).
  using Painter = std::function<void(DecodedImage& image, float scale)>;

  /// Writes the capture to `filePath` (its folder is created); `superSize` (1..4) multiplies the size. False (with
  /// an error logged) when the file cannot be written.
  static bool CaptureScreenshot(const std::string& filePath, int superSize = 1);
  /// The pixels CaptureScreenshot would write, without writing a file or counting a capture.
  static DecodedImage CapturePixels(int superSize = 1);
  /// How many captures were written in this application.
  static int captureCount();

  /// Registers a painter for the current application; returns its id (0 without an application).
  static int AddPainter(Painter painter);
  /// Removes a painter by id (unknown ids are ignored).
  static void RemovePainter(int id);
};

}  // namespace engine
