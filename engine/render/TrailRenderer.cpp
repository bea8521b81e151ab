/*
 * Keeps the list of timed points that makes up a trail. Advance does the work of each step: it may
 * add the object's position, then drops expired points, then may destroy the object. AddPosition
 * feeds the same list by hand, stamped with the engine's time, so Advance must be given times on
 * that same scale.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/RenderSimulation.h"

namespace engine {

void TrailRenderer::Awake() {
  if (materials_.empty()) SetSharedMaterial(DefaultMaterials::line());
}

void TrailRenderer::OnEnable() { RenderSimulation::Ensure(); }

void TrailRenderer::SetNumCornerVertices(int n) { numCornerVertices_ = std::clamp(n, 0, 90); }
void TrailRenderer::SetNumCapVertices(int n) { numCapVertices_ = std::clamp(n, 0, 90); }

Vector3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero();
  return points_[index].position;
}

std::vector<Vector3> TrailRenderer::GetPositions() const {
  std::vector<Vector3> out;
  out.reserve(points_.size());
  for (const Point& p : points_) out.push_back(p.position);
  return out;
}

void TrailRenderer::AddPosition(const Vector3& position) {
  points_.push_back({position, Time::timeAsDouble()});
  hadPoints_ = true;
}

Bounds TrailRenderer::bounds() const {
  if (points_.empty()) return Bounds(transform()->position(), Vector3::zero());
  Bounds b(points_[0].position, Vector3::zero());
  for (const Point& p : points_) b.Encapsulate(p.position);
  // Absolute values keep a negative width from shrinking the box: widths 1 and -3 with multiplier
  // 0.5 expand it by 1.5.
  b.Expand(std::max(Mathf::Abs(startWidth_), Mathf::Abs(endWidth_)) * Mathf::Abs(widthMultiplier_));
  return b;
}

void TrailRenderer::Advance(double now) {
  if (emitting_) {
    const Vector3 pos = transform()->position();
    // With a minimum distance of 0, a resting object still adds a point each step.
    if (points_.empty() || Vector3::Distance(points_.back().position, pos) >= minVertexDistance_) {
      points_.push_back({pos, now});
      hadPoints_ = true;
    }
  }
  // The comparison is strict: with a lifetime of 5, a point born at 10 is still there at 15.
  std::erase_if(points_, [&](const Point& p) { return now - p.born > static_cast<double>(time_); });
  // hadPoints_ protects a trail that has not started yet. Clear leaves it set, so a cleared trail
  // that no longer emits is destroyed on the next step.
  if (autodestruct_ && hadPoints_ && points_.empty()) Destroy(gameObject());
}

}  // namespace engine
