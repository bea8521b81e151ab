/*
 * Subscribes the interface click to a button's click event on waking.
 */
#include "audio/ZorUiClickAudio.h"

#include "audio/ZorAudioRuntime.h"

namespace Zor::Audio {

void ZorUiClickAudio::Awake() {
  // The listener is a static function, so it holds no reference to this component and works even
  // after the component is gone.
  if (auto* button = GetComponent<engine::Button>()) button->onClick.Add(&ZorAudioRuntime::PlayUiClick);
}

}  // namespace Zor::Audio
