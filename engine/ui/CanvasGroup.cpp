/*
 * Combines the groups met on the way from an object up to its root into one answer: two yes-or-no
 * checks that end at the first refusal, and a product of alphas. Nothing is cached, so each query
 * walks the hierarchy again. Changes that can alter interaction are pushed to the selectables
 * below.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"

namespace engine {
namespace {

// Calls fn(group) for each active, enabled group from `go` upwards until fn returns false or a group ignores its
// parents.
template <class F>
void WalkGroups(const GameObject* go, F&& fn) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->isActiveAndEnabled()) continue;
      if (!fn(*g)) return;
      // Only noted here, so the other groups on the same object still count before the walk ends.
      if (g->ignoreParentGroups()) stop = true;
    }
    if (stop) return;
  }
}

}  // namespace

void CanvasGroup::SetAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

void CanvasGroup::SetInteractable(bool v) {
  if (interactable_ == v) return;
  interactable_ = v;
  NotifySelectables();
}

void CanvasGroup::SetIgnoreParentGroups(bool v) {
  if (ignoreParentGroups_ == v) return;
  ignoreParentGroups_ = v;
  NotifySelectables();
}

void CanvasGroup::OnEnable() { NotifySelectables(); }
void CanvasGroup::OnDisable() { NotifySelectables(); }

void CanvasGroup::NotifySelectables() {
  for (Selectable* s : GetComponentsInChildren<Selectable>(true)) s->OnCanvasGroupChanged();
}

bool CanvasGroup::AllowsRaycasts(const GameObject* go) {
  bool allowed = true;
  WalkGroups(go, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts()) allowed = false;
    return allowed;
  });
  return allowed;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
  bool allowed = true;
  WalkGroups(go, [&](const CanvasGroup& g) {
    if (!g.interactable()) allowed = false;
    return allowed;
  });
  return allowed;
}

float CanvasGroup::CombinedAlpha(const GameObject* go) {
  float a = 1.0f;
  WalkGroups(go, [&](const CanvasGroup& g) {
    // Two nested groups of 0.5 give 0.25.
    a *= g.alpha();
    return true;
  });
  return a;
}

}  // namespace engine
