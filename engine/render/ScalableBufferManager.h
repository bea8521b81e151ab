#pragma once
// engine::ScalableBufferManager: the scale of the render buffers of cameras that allow dynamic resolution. Kept per
// application; both factors start at 1.

namespace engine {

class ScalableBufferManager {
 public:
  /// Sets both factors, each clamped to [0.05, 1] (a non-number gives 1).
  static void ResizeBuffers(float widthScale, float heightScale);
  static float widthScaleFactor();
  static float heightScaleFactor();
  /// How many times ResizeBuffers ran.
  static int resizeCount();
};

}  // namespace engine
