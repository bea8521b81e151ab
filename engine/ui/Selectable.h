#pragma once
// engine::Selectable: the base of interactive widgets. It tracks whether the pointer is over it, pressing it, and
// whether it is selected, and tints its target graphic with the colour of its state.
//
// A selectable is interactable when its own flag is set and every active, enabled canvas group above it (up to one
// that ignores its parents) is interactable. The state is Disabled when not interactable, else Pressed while a press
// holds it (and the pointer is over it), else Selected, else Highlighted while the pointer is over it, else Normal.
// Switching it off clears the pointer and selection state.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/IEventSystemHandler.h"

namespace engine {

/// The colours of a selectable's states.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  /// Multiplies every state colour (1 by default).
  float colorMultiplier = 1.0f;
  /// Seconds a change takes (0.1 by default; headless changes are immediate).
  float fadeDuration = 0.1f;

  static ColorBlock defaultColorBlock() { return {}; }
  ZOR_RECORD(normalColor, highlightedColor, pressedColor, selectedColor, disabledColor, colorMultiplier, fadeDuration)
};

class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  ZOR_COMPONENT(Selectable)

 public:
  /// How state changes show.
  enum class Transition {
    None = 0,      ///< nothing changes
    ColorTint = 1  ///< the target graphic is tinted with the state's colour
  };
  /// A selectable's visual state.
  enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  /// The own interactable flag (true by default). Turning it off deselects the selectable.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  /// Own flag and canvas groups together.
  bool IsInteractable() const;
  /// The graphic tinted by the transition (the object's graphic when set up in code without one).
  Graphic* targetGraphic() const { return targetGraphic_.get(); }
  void SetTargetGraphic(Graphic* g);
  Transition transition() const { return transition_; }
  void SetTransition(Transition t);
  const ColorBlock& colors() const { return colors_; }
  void SetColors(const ColorBlock& c);

  SelectionState currentSelectionState() const;
  /// True while a press holds it.
  bool isPointerDown() const { return pointerDown_; }
  /// True while a pointer is over it.
  bool isPointerInside() const { return pointerInside_; }
  /// Makes it the event system's selected object.
  void Select();

  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

  /// A canvas group above changed: the state is evaluated again.
  void OnCanvasGroupChanged();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

  ZOR_FIELDS(interactable_, targetGraphic_, transition_, colors_)

 protected:
  /// Applies the current state's transition.
  void Evaluate();

  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  Transition transition_ = Transition::ColorTint;
  ColorBlock colors_;

 private:
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};

}  // namespace engine
