/*
 * Reduces pointer, selection and interactability changes to a single visual state and fades the
 * target graphic to that state's colour. The event handlers update a flag (pointerInside_,
 * pointerDown_ or hasSelection_) and then call Evaluate, which asks currentSelectionState for the
 * winning state. The setters store their value and call Evaluate too, so the tint is recomputed
 * from scratch and not adjusted step by step.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

void Selectable::SetInteractable(bool v) {
  if (interactable_ == v) return;
  interactable_ = v;
  // interactable_ is already false at this point, so a state read while the deselection runs gives
  // Disabled.
  if (!v) {
    if (auto* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject()) {
      es->SetSelectedGameObject(nullptr);
    }
  }
  Evaluate();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(gameObject()); }

void Selectable::SetTargetGraphic(Graphic* g) {
  targetGraphic_ = g;
  Evaluate();
}

void Selectable::SetTransition(Transition t) {
  transition_ = t;
  // Evaluate does nothing for None, so the tint left by ColorTint has to be cleared here, at once
  // with a duration of 0.
  if (Graphic* g = targetGraphic_.get(); g && t == Transition::None) g->CrossFadeColor(Color::white(), 0, true, true);
  Evaluate();
}

void Selectable::SetColors(const ColorBlock& c) {
  colors_ = c;
  Evaluate();
}

// The first match wins, so the order of the tests is the priority: a selected widget under the
// pointer is Selected, not Highlighted.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  if (auto* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void Selectable::Evaluate() {
  if (transition_ != Transition::ColorTint) return;
  Graphic* g = targetGraphic_.get();
  if (!g) return;
  Color c;
  // An inactive or disabled component gets normalColor even when interactable_ is false.
  switch (isActiveAndEnabled() ? currentSelectionState() : SelectionState::Normal) {
    case SelectionState::Normal:
      c = colors_.normalColor;
      break;
    case SelectionState::Highlighted:
      c = colors_.highlightedColor;
      break;
    case SelectionState::Pressed:
      c = colors_.pressedColor;
      break;
    case SelectionState::Selected:
      c = colors_.selectedColor;
      break;
    case SelectionState::Disabled:
      c = colors_.disabledColor;
      break;
  }
  g->CrossFadeColor(c * colors_.colorMultiplier, colors_.fadeDuration, true, true);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  Evaluate();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  Evaluate();
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  // Only the selection depends on being interactable. The press is recorded either way and stays
  // hidden because Disabled is tested first.
  if (IsInteractable()) Select();
  pointerDown_ = true;
  Evaluate();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  pointerDown_ = false;
  Evaluate();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  Evaluate();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  Evaluate();
}

void Selectable::OnCanvasGroupChanged() { Evaluate(); }

void Selectable::Awake() {
  // A graphic that was already assigned is kept.
  if (!targetGraphic_.valid()) targetGraphic_ = GetComponent<Graphic>();
}

void Selectable::OnEnable() { Evaluate(); }

void Selectable::OnDisable() {
  pointerInside_ = false;
  pointerDown_ = false;
  hasSelection_ = false;
  Evaluate();
}

void Selectable::OnTransformParentChanged() { Evaluate(); }

}  // namespace engine
