#include "engine/render/ScreenCapture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/PngCodec.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {
struct CaptureState {
  int count = 0;
};
}  // namespace

bool ScreenCapture::CaptureScreenshot(const std::string& filePath, int superSize) {
  const int scale = std::clamp(superSize, 1, 4);
  const int w = Screen::width() * scale;
  const int h = Screen::height() * scale;
  Color fill = Color::black();
  if (Camera* cam = Camera::main()) fill = cam->backgroundColor().WithAlpha(1.0f);
  const std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                    Color32::FromColor(fill));
  const auto bytes = PngCodec::Encode(w, h, pixels);
  std::string error;
  if (bytes.empty() || !PngCodec::WriteFile(filePath, bytes, error)) {
    Log::Error("ScreenCapture: cannot write '" + filePath + "': " + (error.empty() ? "encoding failed" : error));
    return false;
  }
  ++render_detail::State<CaptureState>().count;
  Log::Info("ScreenCapture: no render backend; wrote a " + std::to_string(w) + "x" + std::to_string(h) +
            " placeholder to " + filePath);
  return true;
}

int ScreenCapture::captureCount() { return render_detail::State<CaptureState>().count; }

}  // namespace engine
