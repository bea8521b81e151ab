#pragma once
// engine::StandaloneInputModule: the pointer input module for touches and the mouse.
//
// Each frame: the selected object gets OnUpdateSelected; then, when there are touches, each touch is one pointer
// (its finger id), else, once a mouse has reported anything, the three mouse buttons are pointers -1, -2, -3 sharing
// the mouse position. Per pointer:
// - the topmost hit (see EventSystem::RaycastAll) decides enter and exit: exit goes to the objects left (from the
//   old object up to the common ancestor), enter to the objects entered;
// - a press sends down to the first down handler from the hit object up (else the press goes to the first click
//   handler), finds the drag handler and sends it OnInitializePotentialDrag;
// - movement beyond the drag threshold from the press position (or at once when the handler cleared
//   useDragThreshold) begins a drag: the drag handler gets begin-drag, then drag with the delta since the previous
//   frame on every frame the pointer moves; a pressed object other than the drag handler gets its up at that point
//   and no click;
// - the release sends up to the pressed object, click when the click handler found from the object under the pointer
//   is the pressed object, and end-drag to a dragging handler; a lifted finger also exits everything it entered.
// Events reach only active, enabled handlers.
#include <map>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/ui/BaseInputModule.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class StandaloneInputModule final : public BaseInputModule {
  ZOR_COMPONENT(StandaloneInputModule)

 public:
  void Process() override;
  bool IsPointerOverGameObject(int pointerId) const override;
  /// The live data of a pointer, or nullptr.
  const PointerEventData* GetPointerData(int pointerId) const;

  void OnDisable() override;

 private:
  PointerEventData& Data(int pointerId, bool& created);
  void Raycast(PointerEventData& data);
  void ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch);
  void ProcessMove(PointerEventData& data);
  void ProcessDrag(PointerEventData& data);
  void ProcessTouches();
  void ProcessMouse();
  void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
  void ReleaseAll();

  std::map<int, PointerEventData> pointers_;
  std::vector<RaycastResult> raycastBuffer_;
  bool processing_ = false;
  bool releasePending_ = false;
};

}  // namespace engine
