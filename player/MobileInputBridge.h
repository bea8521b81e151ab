#pragma once
// MobileInputBridge: the one persistent record the touch controls write and the gameplay adapter reads. So far it is
// the singleton and its reset; the move, look and button inputs come with the touch input bridge.
#include "engine/core/Engine.h"

namespace Zor::Input {

class MobileInputBridge : public engine::Behaviour {
  ZOR_COMPONENT(MobileInputBridge)
 public:
  /// The registered bridge, or empty.
  static engine::Ref<MobileInputBridge> Instance();
  /// Clears every held and pressed input (there are none yet).
  void ResetAll() {}

  /// The first bridge registers itself, survives scene changes and resets; a second one destroys its object.
  void Awake() override;

  ZOR_FIELDS()
};

}  // namespace Zor::Input
