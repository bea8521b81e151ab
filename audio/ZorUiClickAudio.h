#pragma once
// ZorUiClickAudio: gives the button on its own object the interface click. At creation it adds the audio service's
// click to the button's click event; the listener stays as long as the button does.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace Zor::Audio {

class ZorUiClickAudio : public engine::Behaviour {
  ZOR_COMPONENT(ZorUiClickAudio)
  ZOR_REQUIRE(engine::Button)
 public:
  void Awake() override;

  // No fields of its own; cloning copies the enabled flag.
  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }
};

}  // namespace Zor::Audio
