#pragma once
// engine::BaseEventData and engine::PointerEventData: what event handlers receive. One PointerEventData lives per
// pointer (a touch's finger id, or -1/-2/-3 for the left/right/middle mouse button) from press to release.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class Camera;
class EventSystem;

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}
  virtual ~BaseEventData() = default;
  EventSystem* eventSystem() const { return eventSystem_; }
  /// Marks the event as handled.
  void Use() { used_ = true; }
  bool used() const { return used_; }
  void Reset() { used_ = false; }

 private:
  EventSystem* eventSystem_;
  bool used_ = false;
};

/// Which mouse button (touches are Left).
enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData : public BaseEventData {
 public:
  /// Pointer ids of the mouse buttons.
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;

  explicit PointerEventData(EventSystem* eventSystem) : BaseEventData(eventSystem) {}

  int pointerId = kMouseLeftId;
  /// Screen position in pixels.
  Vector2 position;
  /// Movement since the previous frame's event of this pointer.
  Vector2 delta;
  /// Where the press happened.
  Vector2 pressPosition;
  PointerButton button = PointerButton::Left;

  /// The object under the pointer (the hit graphic's object), or none.
  Ref<GameObject> pointerEnter;
  /// The object that received the press (its down handler, else its click handler), or none.
  Ref<GameObject> pointerPress;
  /// The object hit at the press, handler or not.
  Ref<GameObject> rawPointerPress;
  /// The object that received the previous press.
  Ref<GameObject> lastPress;
  /// The object that handles dragging for this press, or none.
  Ref<GameObject> pointerDrag;
  /// The objects that received enter and not yet exit.
  std::vector<Ref<GameObject>> hovered;

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  /// Whether a release on the pressed object still counts as a click.
  bool eligibleForClick = false;
  /// Whether the press turned into a drag.
  bool dragging = false;
  /// Whether dragging waits for the event system's drag threshold (a handler may clear it on
  /// OnInitializePotentialDrag to drag at once).
  bool useDragThreshold = true;
  int clickCount = 0;
  float clickTime = 0.0f;

  /// True when the pointer moved since the previous frame.
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
  /// True while a drag is under way.
  bool IsDragging() const { return dragging; }
  /// The camera of the canvas the pointer is over (none for overlay canvases).
  Camera* enterEventCamera() const;
  /// The camera of the canvas the press hit (none for overlay canvases).
  Camera* pressEventCamera() const;
};

}  // namespace engine
