/*
 * Keeps the enabled event systems in a list held by UISystem, whose first usable entry is the
 * current one. Tick hands the frame to the input module on the same object, and RaycastAll gathers
 * and orders the hits from the raycasters. Selection is separate state, guarded against changes
 * from its own callbacks.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/BaseInputModule.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/UISystem.h"

namespace engine {

EventSystem::~EventSystem() {
  if (auto* ui = UISystem::Get()) std::erase(ui->eventSystems(), this);
}

EventSystem* EventSystem::current() {
  auto* ui = UISystem::Get();
  if (!ui) return nullptr;
  for (EventSystem* es : ui->eventSystems()) {
    if (es->isActiveAndEnabled()) return es;
  }
  return nullptr;
}

void EventSystem::OnEnable() {
  if (auto* ui = UISystem::Get()) {
    auto& list = ui->eventSystems();
    // The check keeps an entry from being listed twice. Re-enabling appends at the end, so a
    // system that was switched off loses its earlier place.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  }
}

void EventSystem::OnDisable() {
  if (auto* ui = UISystem::Get()) std::erase(ui->eventSystems(), this);
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
  if (selecting_) {
    Log::Warning("EventSystem: a selection was attempted while another selection was under way; ignored.", this);
    return;
  }
  if (selected == selected_.get()) return;
  selecting_ = true;
  BaseEventData data(this);
  ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), [&](IDeselectHandler& h) { h.OnDeselect(data); });
  // Assigned between the two calls: OnDeselect still sees the old object as selected, OnSelect
  // already sees the new one.
  selected_ = selected;
  ExecuteEvents::Execute<ISelectHandler>(selected, [&](ISelectHandler& h) { h.OnSelect(data); });
  selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  BaseInputModule* m = currentInputModule();
  return m && m->IsPointerOverGameObject(pointerId);
}

BaseInputModule* EventSystem::currentInputModule() const {
  for (BaseInputModule* m : GetComponents<BaseInputModule>()) {
    if (m->isActiveAndEnabled()) return m;
  }
  return nullptr;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
  results.clear();
  for (GraphicRaycaster* r : FindObjectsOfType<GraphicRaycaster>()) {
    if (r->isActiveAndEnabled()) r->Raycast(eventData, results);
  }
  if (results.size() > 1) {
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
      GraphicRaycaster* ma = a.module.get();
      GraphicRaycaster* mb = b.module.get();
      // Hits of different raycasters are ordered by canvas: overlays first, then the higher
      // sorting order, then the larger instance id. Within one raycaster the greater depth wins,
      // then the shorter distance; full ties keep the order they were gathered in.
      if (ma != mb && ma && mb) {
        const bool oa = ma->isOverlay(), ob = mb->isOverlay();
        if (oa != ob) return oa;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        const auto ida = ma->canvas()->GetInstanceID(), idb = mb->canvas()->GetInstanceID();
        if (ida != idb) return ida > idb;
      }
      if (a.depth != b.depth) return a.depth > b.depth;
      return a.distance < b.distance;
    });
  }
  for (std::size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

void EventSystem::Tick() {
  if (!isActiveAndEnabled()) return;
  if (BaseInputModule* m = currentInputModule()) m->Process();
}

}  // namespace engine
