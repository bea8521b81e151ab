/*
 * Implements the parts of a component that depend on its game object and the current application.
 * Enabling goes through the application's object store and coroutines through its scheduler.
 * Without a current application the stop calls do nothing and enabling merely sets the flag.
 */
#include "engine/core/Component.h"

#include <fmt/format.h>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

// The flag starts true and the base class handler clears it when called, so a type that overrides
// the callback without calling the base keeps counting as interested.
bool Component::AnyWantsControllerHits(const GameObject& go) {
  for (const auto& c : go.components_)
    if (!c->freed_ && c->wantsControllerHits_) return true;
  return false;
}

bool Component::AnyWantsCollision(const GameObject& go, unsigned char bit) {
  for (const auto& c : go.components_)
    if (!c->freed_ && (c->wantsCollisions_ & bit) != 0) return true;
  return false;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !IsDestroyed();
}

void Component::CopyFieldsFrom(const Component& other, const CloneMap& map) { CopyBaseFields(other, map); }

void Component::CopyBaseFields(const Component& other, const CloneMap&) {
  // Must come before the assignment, which would hide the difference.
  if (stateVersioned_ && enabled_ != other.enabled_) detail::NoteComponentStateChange(gameObject_);
  enabled_ = other.enabled_;
}

void Component::SetEnabledInternal(bool enabled) {
  // On this path the flag changes without any OnEnable or OnDisable.
  if (!gameObject_ || !Application::Current()) {
    enabled_ = enabled;
    return;
  }
  Application::Current()->store().SetComponentEnabled(this, enabled);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  if (!gameObject_ || IsDestroyed() || !gameObject_->activeInHierarchy()) {
    Log::Warning(fmt::format("Coroutine couldn't be started because the game object '{}' is inactive.",
                             gameObject_ ? gameObject_->name() : std::string()),
                 this);
    return {};
  }
  auto h = routine.Detach();
  return RoutineHandle(detail::StartChain(h, h.promise(), this, true, true));
}

void Component::StopCoroutine(const RoutineHandle& handle) {
  auto s = handle.state();
  if (!s || !Application::Current()) return;
  // A handle to another component's routine is ignored, so a component can stop only its own.
  if (s->owner.get() != this) return;
  Application::Current()->scheduler().Stop(s);
}

void Component::StopAllCoroutines() {
  if (!Application::Current()) return;
  Application::Current()->scheduler().StopAllFor(this, false);
}

}  // namespace engine
