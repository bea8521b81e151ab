/*
 * Waits in one coroutine, then leaves the screenshot and its report to a second one from
 * ReviewCaptureFiles.
 */
#include "diagnostics/QamPreviewCaptureRuntime.h"

#include <cmath>

#include "diagnostics/ReviewCaptureFiles.h"

namespace Zor::DebugTools {

void QamPreviewCaptureRuntime::Start() { StartCoroutine(CaptureAfterDelay()); }

engine::Routine QamPreviewCaptureRuntime::CaptureAfterDelay() {
  // A NaN, infinite, zero or negative delay counts as 0, so the capture still happens.
  co_await engine::WaitForSecondsRealtime(std::isfinite(delay) && delay > 0.0f ? delay : 0.0);
  StartCoroutine(ReviewCaptureFiles::CaptureAndReport(ReviewCaptureFiles::PathFor(outputPath),
                                                      "QAM_PREVIEW_CAPTURE path="));
}

}  // namespace Zor::DebugTools
