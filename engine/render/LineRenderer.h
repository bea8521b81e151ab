#pragma once
// engine::LineRenderer: a polyline through positions (in world space by default, else in the object's space), with
// widths and colours from start to end, corner and cap rounding, alignment and texture mode.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

/// Which way a line's quads face.
enum class LineAlignment {
  View = 0,       ///< towards the camera
  TransformZ = 1  ///< along the object's Z axis
};

/// How a texture maps along a line.
enum class LineTextureMode {
  Stretch = 0,               ///< once over the whole length
  Tile = 1,                  ///< repeated every world unit
  DistributePerSegment = 2,  ///< once, spread evenly per segment
  RepeatPerSegment = 3       ///< once per segment
};

class LineRenderer : public Renderer {
  ZOR_COMPONENT(LineRenderer)

 public:
  /// Starts with the default line material when given none.
  void Awake() override;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  /// Resizes the list (new points at the origin).
  void SetPositionCount(int count);
  /// The point at `index` (zero outside the list).
  Vector3 GetPosition(int index) const;
  /// Sets one point; outside the list it is ignored with a warning.
  void SetPosition(int index, const Vector3& position);
  const std::vector<Vector3>& GetPositions() const { return positions_; }
  void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }

  bool useWorldSpace() const { return useWorldSpace_; }
  void SetUseWorldSpace(bool v) { useWorldSpace_ = v; }
  /// Joins the last point back to the first.
  bool loop() const { return loop_; }
  void SetLoop(bool v) { loop_ = v; }
  float startWidth() const { return startWidth_; }
  void SetStartWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void SetEndWidth(float w) { endWidth_ = w; }
  float widthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float m) { widthMultiplier_ = m; }
  /// Width at a fraction 0..1 of the line: lerp of start and end widths, times the multiplier.
  float WidthAt(float t) const;
  const Color& startColor() const { return startColor_; }
  void SetStartColor(const Color& c) { startColor_ = c; }
  const Color& endColor() const { return endColor_; }
  void SetEndColor(const Color& c) { endColor_ = c; }
  /// Extra vertices rounding each corner and each end cap (0..90).
  int numCornerVertices() const { return numCornerVertices_; }
  void SetNumCornerVertices(int n);
  int numCapVertices() const { return numCapVertices_; }
  void SetNumCapVertices(int n);
  LineAlignment alignment() const { return alignment_; }
  void SetAlignment(LineAlignment a) { alignment_ = a; }
  LineTextureMode textureMode() const { return textureMode_; }
  void SetTextureMode(LineTextureMode m) { textureMode_ = m; }

  /// World bounds of the points, grown by half the widest width (the object's position when empty).
  Bounds bounds() const override;
  Bounds localBounds() const override;

  ZOR_FIELDS(materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_, positions_,
             useWorldSpace_, loop_, startWidth_, endWidth_, widthMultiplier_, startColor_, endColor_,
             numCornerVertices_, numCapVertices_, alignment_, textureMode_)

 protected:
  std::vector<Vector3> positions_;
  bool useWorldSpace_ = true;
  bool loop_ = false;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  float widthMultiplier_ = 1.0f;
  Color startColor_ = Color::white();
  Color endColor_ = Color::white();
  int numCornerVertices_ = 0;
  int numCapVertices_ = 0;
  LineAlignment alignment_ = LineAlignment::View;
  LineTextureMode textureMode_ = LineTextureMode::Stretch;
};

}  // namespace engine
