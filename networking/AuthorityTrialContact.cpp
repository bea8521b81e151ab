/*
 * Passes pointer presses and releases to the runtime as fire or move contacts, and remembers which
 * pointers are down so that disabling the component releases them.
 */
#include "networking/AuthorityTrialContact.h"

#include "networking/QamAuthorityTrialRuntime.h"

namespace Zor::Networking {

void AuthorityTrialContact::OnPointerDown(engine::PointerEventData& eventData) {
  contacts.insert(eventData.pointerId);
  Report(eventData.pointerId, true);
}

void AuthorityTrialContact::OnPointerUp(engine::PointerEventData& eventData) {
  contacts.erase(eventData.pointerId);
  Report(eventData.pointerId, false);
}

void AuthorityTrialContact::OnDisable() {
  // The set is emptied before the releases are reported, so the loop walks a copy that no later
  // pointer event can change.
  const std::set<int> held = std::move(contacts);
  contacts.clear();
  for (int pointer : held) Report(pointer, false);
}

void AuthorityTrialContact::Report(int pointer, bool down) {
  QamAuthorityTrialRuntime* runtime = owner.get();
  if (!runtime) return;
  if (fire)
    runtime->SetFireContact(pointer, down);
  else
    runtime->SetMoveContact(pointer, move, down);
}

}  // namespace Zor::Networking
