#pragma once
// engine::Slider: a selectable holding a value between a minimum and a maximum, shown by a fill rectangle and a
// handle rectangle and set by pressing or dragging along it.
//
// The value is always clamped to [min(minValue, maxValue), max(minValue, maxValue)] and, with wholeNumbers, rounded
// to the nearest whole number; changing the range or wholeNumbers re-applies both. onValueChanged is raised only when
// the value actually changes. The fill's anchors span 0 to the normalized value along the slider's axis (from the
// far end when reversed); the handle's anchors sit at the normalized value.
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  ZOR_COMPONENT(Slider)

 public:
  /// Which way the value grows.
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  float minValue() const { return min_; }
  void SetMinValue(float v);
  /// 1 by default.
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool v);
  float value() const { return value_; }
  /// Sets the value (clamped and rounded); raises onValueChanged when it changes.
  void SetValue(float v);
  /// Sets the value without raising onValueChanged.
  void SetValueWithoutNotify(float v);
  /// The value as a fraction of the range (0 when the range is empty).
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  Direction direction() const { return direction_; }
  void SetDirection(Direction d);

  RectTransform* fillRect() const { return fill_.get(); }
  void SetFillRect(RectTransform* r);
  RectTransform* handleRect() const { return handle_.get(); }
  void SetHandleRect(RectTransform* r);

  /// Raised with the new value.
  Event<float> onValueChanged;

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnEnable() override;

  ZOR_FIELDS(interactable_, targetGraphic_, transition_, colors_, min_, max_, whole_, value_, direction_, fill_,
             handle_)

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
  bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

  float min_ = 0.0f;
  float max_ = 1.0f;
  bool whole_ = false;
  float value_ = 0.0f;
  Direction direction_ = Direction::LeftToRight;
  Ref<RectTransform> fill_;
  Ref<RectTransform> handle_;
};

}  // namespace engine
