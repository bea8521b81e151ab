/*
 * Turns raw touch and mouse state into pointer events on UI objects. Process runs a pass: it
 * updates the selected object, then handles touches or, without any, the mouse. For a pointer the
 * order is raycast, press and release, hover, drag, with the state carried between passes in its
 * PointerEventData in pointers_. Handlers may disable the module in the middle of a pass, so
 * OnDisable then only sets releasePending_; the loops stop early and Process clears the pointers
 * at the end.
 */
#include "engine/ui/StandaloneInputModule.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/IEventSystemHandler.h"

namespace engine {
namespace {

constexpr float kDoubleClickTime = 0.3f;

// Walks up from a and, for each ancestor, up from b, so the first match is the deepest shared
// object. It may be a or b itself, and is null when the two share no ancestor.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* ta = a->transform(); ta; ta = ta->parent()) {
    for (Transform* tb = b->transform(); tb; tb = tb->parent()) {
      if (ta == tb) return ta->gameObject();
    }
  }
  return nullptr;
}

bool ShouldStartDrag(const Vector2& pressPos, const Vector2& pos, float threshold, bool useThreshold) {
  // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives 36 + 64 = 100
  // and just starts the drag.
  return !useThreshold || (pressPos - pos).sqrMagnitude() >= threshold * threshold;
}

}  // namespace

// Null for a pointer that is not tracked. The result points into pointers_, so it must not be
// kept: a touch's entry is erased on release.
const PointerEventData* StandaloneInputModule::GetPointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

bool StandaloneInputModule::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* d = GetPointerData(pointerId);
  return d && d->pointerEnter.valid();
}

PointerEventData& StandaloneInputModule::Data(int pointerId, bool& created) {
  auto it = pointers_.find(pointerId);
  // Tells the caller that the record is new and holds no earlier position to compute a delta from.
  created = it == pointers_.end();
  if (created) {
    it = pointers_.emplace(pointerId, PointerEventData(eventSystem())).first;
    it->second.pointerId = pointerId;
  }
  return it->second;
}

void StandaloneInputModule::Raycast(PointerEventData& data) {
  raycastBuffer_.clear();
  if (EventSystem* es = eventSystem()) es->RaycastAll(data, raycastBuffer_);
  // The first result counts as the hit. An empty result replaces the old one, so no stale object
  // stays under the pointer.
  data.pointerCurrentRaycast = raycastBuffer_.empty() ? RaycastResult{} : raycastBuffer_.front();
}

void StandaloneInputModule::Process() {
  EventSystem* es = eventSystem();
  if (!es) return;
  // While this is set, OnDisable defers ReleaseAll, because the code below holds references into
  // pointers_ that clearing would invalidate.
  processing_ = true;
  if (GameObject* selected = es->currentSelectedGameObject()) {
    BaseEventData data(es);
    ExecuteEvents::Execute<IUpdateSelectedHandler>(selected,
                                                   [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
  }
  // Touches take precedence: the mouse is not read while any touch exists.
  if (Input::touchCount() > 0) {
    ProcessTouches();
  } else if (Input::mousePresent()) {
    ProcessMouse();
  }
  processing_ = false;
  if (releasePending_) {
    releasePending_ = false;
    ReleaseAll();
  }
}

void StandaloneInputModule::ProcessTouches() {
  for (const Touch& touch : Input::touches()) {
    if (releasePending_) return;
    bool created = false;
    PointerEventData& d = Data(touch.fingerId, created);
    d.Reset();
    // A touch first seen in a later phase still counts as pressed, so it gets its press events
    // before any move or release.
    const bool pressed = created || touch.phase == TouchPhase::Began;
    const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    if (created) d.position = touch.position;
    d.delta = pressed ? Vector2::zero() : touch.position - d.position;
    d.position = touch.position;
    d.button = PointerButton::Left;
    // A cancelled touch gives up its hit, so the release below is not matched against the object
    // under the finger.
    if (touch.phase == TouchPhase::Canceled) {
      d.pointerCurrentRaycast = RaycastResult{};
    } else {
      Raycast(d);
    }
    ProcessPress(d, pressed, released, true);
    if (releasePending_) return;
    if (!released) {
      ProcessMove(d);
      ProcessDrag(d);
    } else {
      // The next touch with this finger id starts from a fresh record.
      pointers_.erase(touch.fingerId);
    }
  }
}

void StandaloneInputModule::ProcessMouse() {
  const Vector3 mp = Input::mousePosition();
  const Vector2 pos(mp.x, mp.y);
  bool created = false;
  PointerEventData& left = Data(PointerEventData::kMouseLeftId, created);
  left.Reset();
  // The first pass has no earlier position, so this makes the delta zero and not a jump from the
  // default position.
  if (created) left.position = pos;
  left.delta = pos - left.position;
  left.position = pos;
  left.button = PointerButton::Left;
  Raycast(left);

  static constexpr int kIds[3] = {PointerEventData::kMouseLeftId, PointerEventData::kMouseRightId,
                                  PointerEventData::kMouseMiddleId};
  for (int b = 0; b < 3; ++b) {
    if (releasePending_) return;
    // The reference left is still used after this call may have inserted an entry, so pointers_
    // must be a container whose references survive insertion.
    PointerEventData& d = Data(kIds[b], created);
    if (b > 0) {
      d.Reset();
      // The three buttons share one cursor, so the left button's position and raycast are reused
      // and not computed again.
      d.position = left.position;
      d.delta = left.delta;
      d.pointerCurrentRaycast = left.pointerCurrentRaycast;
      // The loop index serves as the Input button number, the index into kIds and the
      // PointerButton value, so all three must keep the same order.
      d.button = static_cast<PointerButton>(b);
    }
    ProcessPress(d, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
    if (releasePending_) return;
    // Hover belongs to the left record alone; otherwise one cursor would send enter and exit
    // events three times.
    if (b == 0) ProcessMove(d);
    ProcessDrag(d);
  }
}

void StandaloneInputModule::ProcessPress(PointerEventData& d, bool pressed, bool released, bool isTouch) {
  EventSystem* es = eventSystem();
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  const bool tracksHover = isTouch || d.pointerId == PointerEventData::kMouseLeftId;
  if (pressed) {
    d.eligibleForClick = true;
    d.delta = Vector2::zero();
    d.dragging = false;
    // Restored at each press, before OnInitializePotentialDrag gives the drag target a chance to
    // turn it off.
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    if (es) {
      GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
      // Pressing anything outside the selected object drops the selection. A selectable that is
      // pressed selects itself again in its OnPointerDown.
      if (selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr);
    }
    // A new touch has not hovered yet, so the enter events are sent here to arrive before
    // OnPointerDown.
    if (tracksHover && d.pointerEnter.get() != over) HandlePointerExitAndEnter(d, over);

    GameObject* newPressed =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    GameObject* newClick = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // An object that handles clicks but not presses still becomes the pressed object, so the
    // release can click it.
    if (!newPressed) newPressed = newClick;
    const float now = Time::unscaledTime();
    // Time is measured from press to press: the same object pressed again after 0.2 s raises the
    // count, after 0.3 s it starts at 1 again.
    if (newPressed && newPressed == d.lastPress.get() && now - d.clickTime < kDoubleClickTime) {
      ++d.clickCount;
    } else {
      d.clickCount = 1;
    }
    d.clickTime = now;
    d.pointerPress = newPressed;
    d.rawPointerPress = over;
    d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    if (GameObject* drag = d.pointerDrag.get()) {
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    }
  }
  if (released) {
    // Read again because the press handlers above may have run in this same call, as is pressed
    // once more after OnPointerUp.
    over = d.pointerCurrentRaycast.gameObject.get();
    GameObject* press = d.pointerPress.get();
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    press = d.pointerPress.get();
    // A click needs the release over the same click handler that was pressed, and no drag that
    // took the press away.
    if (press && press == clickHandler && d.eligibleForClick) {
      ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    d.eligibleForClick = false;
    // Saved before pointerPress is cleared; the next press compares against it to count repeated
    // clicks.
    d.lastPress = d.pointerPress;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    if (GameObject* drag = d.pointerDrag.get(); drag && d.dragging) {
      ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    d.dragging = false;
    d.pointerDrag = nullptr;
    if (isTouch) {
      // A lifted finger hovers over nothing, so everything it entered is exited.
      HandlePointerExitAndEnter(d, nullptr);
    } else if (tracksHover && over != d.pointerEnter.get()) {
      // Passing null first exits the whole hovered chain, including ancestors shared with the new
      // object, before that object's chain is entered.
      HandlePointerExitAndEnter(d, nullptr);
      HandlePointerExitAndEnter(d, over);
    }
  }
}

void StandaloneInputModule::ProcessMove(PointerEventData& d) {
  HandlePointerExitAndEnter(d, d.pointerCurrentRaycast.gameObject.get());
}

void StandaloneInputModule::ProcessDrag(PointerEventData& d) {
  if (!d.IsPointerMoving() || !d.pointerDrag.valid()) return;
  EventSystem* es = eventSystem();
  const float threshold = es ? static_cast<float>(es->pixelDragThreshold()) : 10.0f;
  // The threshold matters only for starting; once dragging is set, even the smallest move is
  // passed on.
  if (!d.dragging && ShouldStartDrag(d.pressPosition, d.position, threshold, d.useDragThreshold)) {
    ExecuteEvents::Execute<IBeginDragHandler>(d.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
  }
  if (!d.dragging) return;
  // The drag belongs to another object than the press, such as a button inside a draggable panel.
  // The pressed object gets its OnPointerUp now and can no longer be clicked. When both are the
  // same object, the press lasts until the release.
  if (d.pointerPress.get() != d.pointerDrag.get()) {
    ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
  }
  ExecuteEvents::Execute<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void StandaloneInputModule::HandlePointerExitAndEnter(PointerEventData& d, GameObject* newEnter) {
  // Without a new target, or with the old one gone, there is no pair of hierarchies to compare, so
  // the exits come from the recorded hovered list.
  if (!newEnter || !d.pointerEnter.valid()) {
    // Copied and cleared before the callbacks, so the loop does not depend on the list that
    // handlers can reach through d.
    auto hovered = d.hovered;
    d.hovered.clear();
    for (auto& h : hovered) {
      ExecuteEvents::Execute<IPointerExitHandler>(h.get(), [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    }
    if (!newEnter) {
      d.pointerEnter = nullptr;
      return;
    }
  }
  if (d.pointerEnter.get() == newEnter) return;
  // Objects that contain both the old and the new target get neither event: moving between two
  // children of a panel exits one child, enters the other and leaves the panel hovered.
  GameObject* commonRoot = FindCommonRoot(d.pointerEnter.get(), newEnter);
  if (GameObject* old = d.pointerEnter.get()) {
    for (Transform* t = old->transform(); t; t = t->parent()) {
      if (commonRoot && commonRoot->transform() == t) break;
      GameObject* go = t->gameObject();
      ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
      // Removes the exited object and also drops references that are no longer valid.
      std::erase_if(d.hovered, [go](const Ref<GameObject>& r) { return r.get() == go || !r.valid(); });
    }
  }
  d.pointerEnter = newEnter;
  // Enters from the target upwards and stops below the shared ancestor, which is already hovered.
  for (Transform* t = newEnter->transform(); t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (go == commonRoot) break;
    ExecuteEvents::Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
    d.hovered.emplace_back(go);
  }
}

// Sends the exits for all tracked pointers and then forgets them. It must not run while Process is
// using a record, hence the deferral in OnDisable.
void StandaloneInputModule::ReleaseAll() {
  for (auto& [id, d] : pointers_) {
    auto hovered = d.hovered;
    d.hovered.clear();
    for (auto& h : hovered) {
      ExecuteEvents::Execute<IPointerExitHandler>(h.get(), [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    }
  }
  pointers_.clear();
}

void StandaloneInputModule::OnDisable() {
  if (processing_) {
    releasePending_ = true;
  } else {
    ReleaseAll();
  }
}

}  // namespace engine
