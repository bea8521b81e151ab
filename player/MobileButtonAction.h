#pragma once
// MobileButtonAction: one on-screen action button. A finger down on it writes its action to the touch input bridge
// (held actions set their flag, Interact sets both its pressed and its held flag, the others their pressed flag),
// every action but Fire first playing the audio service's quiet action tap; the finger's release, or the button
// being disabled or hidden while held, clears its held flag. Nothing happens without a bridge.
#include "engine/core/Engine.h"
#include "engine/ui/IEventSystemHandler.h"
#include "player/MobileButtonActionType.h"

namespace Zor::Input {

class MobileButtonAction : public engine::Behaviour,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler {
  ZOR_COMPONENT(MobileButtonAction)
 public:
  /// Sets the action.
  void Configure(MobileButtonActionType value) { action = value; }
  /// True for the actions that stay set while the finger is down (Fire, Aim, Sprint, Interact, Throw, leans).
  static bool IsHeldAction(MobileButtonActionType value);
  /// Clears the held flag this button set; nothing when it set none.
  void ReleaseHeldAction();

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnDisable() override;

  MobileButtonActionType action = MobileButtonActionType::Fire;

  ZOR_FIELDS(action)

 private:
  /// The held action this button set and has not released.
  bool holding_ = false;
  MobileButtonActionType heldAction_ = MobileButtonActionType::Fire;
};

}  // namespace Zor::Input
