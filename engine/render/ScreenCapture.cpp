/*
 * Composes a picture in memory from a flat background and the registered painters, and encodes it
 * as a PNG when a file is wanted. CaptureScreenshot builds on CapturePixels and counts a capture
 * only after its file is written. Painters, their id counter and the capture count live together
 * in the per-application state.
 */
#include "engine/render/ScreenCapture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {

struct CaptureState {
  int count = 0;
  // Starts at 1 because 0 is the id that means not registered.
  int nextPainterId = 1;
  std::vector<std::pair<int, ScreenCapture::Painter>> painters;
};

}  // namespace

DecodedImage ScreenCapture::CapturePixels(int superSize) {
  // A super-size of 0 becomes 1 and 9 becomes 4; at 2, a 1920x1080 screen gives 3840x2160.
  const int scale = std::clamp(superSize, 1, 4);
  DecodedImage image;
  image.width = std::max(0, Screen::width()) * scale;
  image.height = std::max(0, Screen::height()) * scale;
  Color fill = Color::black();
  // The alpha is forced to 1 so that a translucent background colour still gives an opaque base.
  if (Camera* cam = Camera::main()) fill = cam->backgroundColor().WithAlpha(1.0f);
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                      Color32::FromColor(fill));
  if (image.pixels.empty()) return image;
  // A painter may add or remove painters: walk a copy.
  const auto painters = render_detail::State<CaptureState>().painters;
  for (const auto& [id, painter] : painters) {
    // Calling an empty std::function would throw, so such an entry is passed over.
    if (painter) painter(image, static_cast<float>(scale));
  }
  return image;
}

bool ScreenCapture::CaptureScreenshot(const std::string& filePath, int superSize) {
  const DecodedImage image = CapturePixels(superSize);
  const auto bytes = PngCodec::Encode(image.width, image.height, image.pixels);
  std::string error;
  if (bytes.empty() || !PngCodec::WriteFile(filePath, bytes, error)) {
    // The error text is still empty when encoding gave no bytes, as WriteFile was then not called.
    Log::Error("ScreenCapture: cannot write '" + filePath + "': " + (error.empty() ? "encoding failed" : error));
    return false;
  }
  ++render_detail::State<CaptureState>().count;
  Log::Info("ScreenCapture: no render backend; wrote a " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " capture of the overlays to " + filePath);
  return true;
}

int ScreenCapture::captureCount() { return render_detail::State<CaptureState>().count; }

int ScreenCapture::AddPainter(Painter painter) {
  // Without this check the painter would land in the process-wide fallback state, where
  // RemovePainter does not look.
  if (!Application::Current()) return 0;
  auto& state = render_detail::State<CaptureState>();
  const int id = state.nextPainterId++;
  state.painters.emplace_back(id, std::move(painter));
  return id;
}

void ScreenCapture::RemovePainter(int id) {
  // Looked up without creating: a painter may be removed while its application's services are torn down.
  Application* app = Application::Current();
  CaptureState* state = app ? app->FindService<CaptureState>() : nullptr;
  if (!state || id == 0) return;
  // Erasing keeps the order of the remaining painters, and with it their drawing order.
  std::erase_if(state->painters, [id](const auto& p) { return p.first == id; });
}

}  // namespace engine
