/*
 * Stores a line's points and works out its width and extent. Points are kept as given; bounds()
 * carries the local box through the object's transform when useWorldSpace_ is off. A write outside
 * the list is dropped, so the count has to be set before the points.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/DefaultMaterials.h"

namespace engine {

void LineRenderer::Awake() {
  if (materials_.empty()) SetSharedMaterial(DefaultMaterials::line());
}

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(0, count))); }

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero();
  return positions_[index];
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
  if (index < 0 || index >= positionCount()) {
    Log::Warning("LineRenderer: position index " + std::to_string(index) + " is outside 0.." +
                 std::to_string(positionCount() - 1) + " on '" + gameObject()->name() + "'");
    return;
  }
  positions_[index] = position;
}

float LineRenderer::WidthAt(float t) const { return Mathf::Lerp(startWidth_, endWidth_, t) * widthMultiplier_; }

void LineRenderer::SetNumCornerVertices(int n) { numCornerVertices_ = std::clamp(n, 0, 90); }
void LineRenderer::SetNumCapVertices(int n) { numCapVertices_ = std::clamp(n, 0, 90); }

Bounds LineRenderer::localBounds() const {
  if (positions_.empty()) return Bounds();
  // Starting from the first point keeps the origin out of the box unless the line reaches it.
  Bounds b(positions_[0], Vector3::zero());
  for (const Vector3& p : positions_) b.Encapsulate(p);
  // Expand takes the total growth: widths 0.5 and 0.1 with multiplier 2 add 1, half a unit on each
  // side. Abs keeps negative widths from shrinking the box.
  b.Expand(std::max(Mathf::Abs(startWidth_), Mathf::Abs(endWidth_)) * Mathf::Abs(widthMultiplier_));
  return b;
}

Bounds LineRenderer::bounds() const {
  if (positions_.empty()) return Bounds(transform()->position(), Vector3::zero());
  if (!useWorldSpace_) return ToWorld(localBounds());
  return localBounds();
}

}  // namespace engine
