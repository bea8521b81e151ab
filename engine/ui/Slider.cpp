/*
 * Keeps a number within a range and mirrors it in the anchors of the fill and the handle. Value
 * changes from the setters and from the pointer end in Set, which clamps, stores, redraws and then
 * notifies. Pointer input takes a longer path: UpdateDrag turns the screen position into a
 * fraction of the track, and SetNormalizedValue turns that into a value.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

float Slider::Clamp(float v) const {
  // NaN and infinities become min_, since NaN would pass through std::clamp unchanged.
  if (!std::isfinite(v)) v = min_;
  // min_ may be larger than max_, and std::clamp requires ordered bounds.
  const float lo = std::min(min_, max_);
  const float hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (whole_) v = Mathf::Round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  const float clamped = Clamp(v);
  if (clamped == value_) return;
  value_ = clamped;
  // The visuals are updated before the event, so listeners find the anchors matching the new
  // value.
  UpdateVisuals();
  if (notify) onValueChanged.Raise(value_);
}

void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
  // Set returns early when the value still fits, yet its fraction has moved: 5 in 0..10 is 0.5,
  // but in -10..10 it is 0.75.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // Avoids dividing by a range of almost zero. A descending range works, as both differences
  // change sign: 2.5 in 10..0 gives 0.75.
  if (std::fabs(max_ - min_) < 1e-6f) return 0.0f;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(min_ + (max_ - min_) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::SetDirection(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* r) {
  fill_ = r;
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
  handle_ = r;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float nv = normalizedValue();
  const int a = axis();
  if (RectTransform* fill = fill_.get()) {
    Vector2 amin = Vector2::zero(), amax = Vector2::one();
    if (reversed()) {
      // At 0.25 a reversed fill spans 0.75 to 1. The other axis keeps its full 0 to 1 stretch.
      amin[a] = 1.0f - nv;
    } else {
      amax[a] = nv;
    }
    fill->SetAnchorMin(amin);
    fill->SetAnchorMax(amax);
  }
  if (RectTransform* handle = handle_.get()) {
    Vector2 amin = Vector2::zero(), amax = Vector2::one();
    amin[a] = amax[a] = reversed() ? 1.0f - nv : nv;
    handle->SetAnchorMin(amin);
    handle->SetAnchorMax(amax);
  }
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
  // Map the pointer along the area the handle (else the fill) moves in.
  RectTransform* area = nullptr;
  for (RectTransform* r : {handle_.get(), fill_.get()}) {
    if (!r) continue;
    // The anchors are fractions of the parent's rectangle, so the pointer has to be measured in
    // that same rectangle.
    if (Transform* p = r->transform()->parent()) area = p->gameObject()->GetComponent<RectTransform>();
    if (area) break;
  }
  if (!area) area = GetComponent<RectTransform>();
  if (!area) return;
  const int a = axis();
  const Rect rect = area->rect();
  const float size = a == 0 ? rect.width : rect.height;
  // Written as a negation so that a NaN size is rejected along with zero and negative ones.
  if (!(size > 0.0f)) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position, eventData.pressEventCamera(),
                                                                local))
    return;
  const float from = a == 0 ? rect.x : rect.y;
  // Distance from the low edge over the length, so 100 along a 400 wide area is 0.25. Positions
  // beyond the ends stick to 0 or 1.
  float t = std::clamp((local[a] - from) / size, 0.0f, 1.0f);
  SetNormalizedValue(reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  // The base class selects the slider and marks it pressed before the value jumps to the pointer.
  Selectable::OnPointerDown(eventData);
  UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Assigned directly and not through Set, so enabling raises no onValueChanged.
  value_ = Clamp(value_);
  UpdateVisuals();
}

}  // namespace engine
