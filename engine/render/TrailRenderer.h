#pragma once
// engine::TrailRenderer: a trail left behind a moving object: each presentation step, while emitting, the object's
// world position is added when it has moved at least minVertexDistance from the last point, and points older than
// `time` seconds are dropped.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer final : public Renderer {
  ZOR_COMPONENT(TrailRenderer)

 public:
  /// Starts with the default line material when given none.
  void Awake() override;
  void OnEnable() override;

  /// Seconds a point lives (5 by default).
  float time() const { return time_; }
  void SetTime(float seconds) { time_ = seconds < 0.0f ? 0.0f : seconds; }
  float minVertexDistance() const { return minVertexDistance_; }
  void SetMinVertexDistance(float d) { minVertexDistance_ = d < 0.0f ? 0.0f : d; }
  /// Whether new points are added.
  bool emitting() const { return emitting_; }
  void SetEmitting(bool v) { emitting_ = v; }
  /// Destroys the object once the trail, having had points, is empty.
  bool autodestruct() const { return autodestruct_; }
  void SetAutodestruct(bool v) { autodestruct_ = v; }
  float startWidth() const { return startWidth_; }
  void SetStartWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void SetEndWidth(float w) { endWidth_ = w; }
  float widthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float m) { widthMultiplier_ = m; }
  const Color& startColor() const { return startColor_; }
  void SetStartColor(const Color& c) { startColor_ = c; }
  const Color& endColor() const { return endColor_; }
  void SetEndColor(const Color& c) { endColor_ = c; }
  int numCornerVertices() const { return numCornerVertices_; }
  void SetNumCornerVertices(int n);
  int numCapVertices() const { return numCapVertices_; }
  void SetNumCapVertices(int n);
  LineAlignment alignment() const { return alignment_; }
  void SetAlignment(LineAlignment a) { alignment_ = a; }
  LineTextureMode textureMode() const { return textureMode_; }
  void SetTextureMode(LineTextureMode m) { textureMode_ = m; }

  /// Points, oldest first, in world space.
  int positionCount() const { return static_cast<int>(points_.size()); }
  Vector3 GetPosition(int index) const;
  std::vector<Vector3> GetPositions() const;
  /// Adds a point now.
  void AddPosition(const Vector3& position);
  /// Removes every point.
  void Clear() { points_.clear(); }
  /// World bounds of the points, grown by half the widest width.
  Bounds bounds() const override;

  /// One presentation step at scaled time `now` (called by the engine).
  void Advance(double now);

  ZOR_FIELDS(materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_, time_,
             minVertexDistance_, emitting_, autodestruct_, startWidth_, endWidth_, widthMultiplier_, startColor_,
             endColor_, numCornerVertices_, numCapVertices_, alignment_, textureMode_)

 private:
  struct Point {
    Vector3 position;
    double born = 0.0;
  };
  float time_ = 5.0f;
  float minVertexDistance_ = 0.1f;
  bool emitting_ = true;
  bool autodestruct_ = false;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  float widthMultiplier_ = 1.0f;
  Color startColor_ = Color::white();
  Color endColor_ = Color::white();
  int numCornerVertices_ = 0;
  int numCapVertices_ = 0;
  LineAlignment alignment_ = LineAlignment::View;
  LineTextureMode textureMode_ = LineTextureMode::Stretch;
  std::vector<Point> points_;
  bool hadPoints_ = false;
};

}  // namespace engine
