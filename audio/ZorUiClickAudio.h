#pragma once
// ZorUiClickAudio: gives the button on its own object the interface click: at creation it adds
// ZorAudioRuntime::PlayUiClick to the button's click listeners, for as long as the button lives.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace Zor::Audio {

class ZorUiClickAudio : public engine::Behaviour {
  ZOR_COMPONENT(ZorUiClickAudio)
  ZOR_REQUIRE(engine::Button)
 public:
  void Awake() override;

  ZOR_FIELDS()

 private:
  bool added_ = false;
};

}  // namespace Zor::Audio
