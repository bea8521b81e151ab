#pragma once
// AuthorityTrialContact: one hold button of the combat trial (a move direction or FIRE). Every pointer down on it is
// reported to the arena as held until it lifts; disabling the button releases every pointer it holds.
#include <set>

#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/PointerEventData.h"

namespace Zor::Networking {

class QamAuthorityTrialRuntime;

class AuthorityTrialContact : public engine::Behaviour,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler {
  ZOR_COMPONENT(AuthorityTrialContact)
 public:
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnDisable() override;

  engine::Ref<QamAuthorityTrialRuntime> owner;
  engine::Vector2 move;
  bool fire = false;
  /// Pointers currently down on the button.
  std::set<int> contacts;

  ZOR_FIELDS(owner, move, fire)

 private:
  void Report(int pointer, bool down);
};

}  // namespace Zor::Networking
