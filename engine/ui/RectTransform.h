#pragma once
// engine::RectTransform: the rectangle layout of a user-interface element, beside the object's Transform.
//
// Layout: the parent rectangle is the parent object's RectTransform (a zero rectangle at the origin when the parent
// has none). For a root screen-space canvas it is the whole screen in canvas units (screen pixels divided by the
// canvas's scale factor), so a root canvas stretched over its parent covers the screen and one anchored to the safe
// area covers the safe area. The anchors are fractions of the parent rectangle; the element's size is the anchors'
// span of the parent plus sizeDelta, its pivot a fraction of its own rectangle, and anchoredPosition the pivot's
// offset from the anchor reference point (the anchors interpolated by the pivot).
//
// The Transform's local position follows the layout (x and y; z is left as it is) and is written whenever the layout
// is computed: on every read of the computed values, after every change made through this class, and for every
// active element in the end-of-frame layout pass. A local position set directly on the Transform is read back as a
// new anchoredPosition. Local rotation and scale are the Transform's own and apply to the rectangle's world corners.
// A root screen-space canvas's Transform is driven: world position at its place on the screen, no rotation, scale
// equal to the canvas's scale factor, so world units of an overlay canvas are screen pixels.
#include <array>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class AspectRatioFitter;
class Canvas;

class RectTransform final : public Component {
  ZOR_COMPONENT(RectTransform)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// A layout axis.
  enum class Axis { Horizontal = 0, Vertical = 1 };

  RectTransform();
  ~RectTransform() override;

  /// Anchors as fractions of the parent rectangle ((0.5, 0.5) by default).
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(const Vector2& v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(const Vector2& v);
  /// The pivot as a fraction of the own rectangle ((0.5, 0.5) by default). Changing it keeps anchoredPosition.
  Vector2 pivot() const { return pivot_; }
  void SetPivot(const Vector2& v);
  /// The pivot's offset from the anchor reference point ((0, 0) by default).
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(const Vector2& v);
  /// Size minus the anchors' span of the parent ((100, 100) by default).
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const Vector2& v);
  /// The lower-left corner's offset from the lower-left anchor, and the upper-right corner's from the upper-right
  /// anchor.
  Vector2 offsetMin() const;
  void SetOffsetMin(const Vector2& v);
  Vector2 offsetMax() const;
  void SetOffsetMax(const Vector2& v);
  /// Sets the size along one axis, keeping the anchors (sizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  /// The computed rectangle in local space (relative to the pivot).
  Rect rect() const;
  /// The rectangle's corners in world space: lower-left, upper-left, upper-right, lower-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  /// The same corners in local space.
  std::array<Vector3, 4> GetLocalCorners() const;
  /// Computes the layout now (parents first) and writes the Transform; returns the local rectangle.
  const Rect& ForceUpdateRectTransforms() const { return UpdateLayout(); }

  /// World to local space (cached while the Transform's world pose is unchanged).
  const Matrix4x4& worldToLocal() const;

  void OnTransformParentChanged() override;

  ZOR_FIELDS(anchorMin_, anchorMax_, pivot_, anchoredPosition_, sizeDelta_, lastPushed_, lastAnchorRef_, initialized_,
             touched_)

 private:
  friend class AspectRatioFitter;
  friend class Canvas;
  friend class UISystem;

  const Rect& UpdateLayout() const;
  Rect ParentRect(bool& drivenRoot, float& scale) const;
  RectTransform* ParentRectTransform() const;
  Canvas* CanvasOnObject() const;
  Vector2 AnchorReference(const Rect& parentRect) const;
  void Touch();
  void Changed();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  mutable Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100.0f, 100.0f};
  // The local x, y last written to the Transform, and the anchor reference point it was measured from.
  mutable Vector2 lastPushed_;
  mutable Vector2 lastAnchorRef_;
  mutable bool initialized_ = false;
  // Set by any explicit change; a canvas added to an untouched element stretches it over its parent.
  bool touched_ = false;

  // Caches, refreshed when the toolkit's generation changes or the parent changes.
  mutable Rect rect_;
  mutable std::uint64_t pass_ = 0;
  mutable std::uint64_t validVersion_ = 0;
  mutable Matrix4x4 worldToLocal_;
  mutable std::uint64_t worldToLocalStamp_ = 0;
  mutable bool worldToLocalValid_ = false;
  mutable std::uint64_t lookupGeneration_ = 0;
  mutable const Transform* lookupParent_ = nullptr;
  mutable RectTransform* parentRect_ = nullptr;
  mutable Canvas* canvas_ = nullptr;
  AspectRatioFitter* fitter_ = nullptr;
  std::size_t registryIndex_ = 0;
};

}  // namespace engine
