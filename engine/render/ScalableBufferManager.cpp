/*
 * Keeps two buffer scale factors and a resize counter in a single state object that ResizeBuffers
 * writes and the getters read.
 */
#include "engine/render/ScalableBufferManager.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {
struct BufferState {
  float width = 1.0f;
  float height = 1.0f;
  int resizes = 0;
};
BufferState& S() { return render_detail::State<BufferState>(); }
// NaN is tested first because comparisons with it are false, so range checks cannot be relied on;
// 0.01 becomes 0.05.
float ClampScale(float v) { return std::isnan(v) ? 1.0f : Mathf::Clamp(v, 0.05f, 1.0f); }
}  // namespace

void ScalableBufferManager::ResizeBuffers(float widthScale, float heightScale) {
  auto& s = S();
  s.width = ClampScale(widthScale);
  s.height = ClampScale(heightScale);
  ++s.resizes;
}

float ScalableBufferManager::widthScaleFactor() { return S().width; }
float ScalableBufferManager::heightScaleFactor() { return S().height; }
int ScalableBufferManager::resizeCount() { return S().resizes; }

}  // namespace engine
