#pragma once
// engine::CanvasPainter: draws the active screen-space overlay canvases into a screen capture (see ScreenCapture),
// so a headless run can show its user interface and a test can probe what is drawn where it is hit.
//
// Canvases are drawn in the order pointer hits see them reversed: the lower sorting order first, on equal orders the
// earlier-created canvas first; each canvas draws its active, enabled graphics in hierarchy order. Every graphic is
// a quad through its rectangle's world corners (so rotation and scale apply):
// - Image: its sprite's texture through the sprite's rectangle (nine-sliced when Sliced with a border), else its
//   colour; RawImage: its texture through its texture rectangle (following the texture's wrap mode); both sampled
//   bilinearly unless the texture filters by point, and tinted by the drawn colour (canvas-group alpha included);
//   a render texture holds no rasterised scene headless, so it shows the background colour of the last enabled
//   camera rendering into it that clears to a colour, else nothing;
// - Text: its visible lines at the applied font size and the layout's line height and alignment, with the glyphs of
//   its face (FontFace); the Shadow and Outline effects on its object are drawn beneath it.
// Pixels are covered when their centre falls inside a quad (no edge smoothing); colours blend over what is there.
// A graphic whose drawn alpha is below half an 8-bit step is skipped (it cannot change a pixel).
#include "engine/render/PngCodec.h"

namespace engine {

class CanvasPainter {
 public:
  /// Draws over `image` (the screen at `scale` capture pixels per screen pixel, rows from the bottom).
  static void Paint(DecodedImage& image, float scale);
};

}  // namespace engine
