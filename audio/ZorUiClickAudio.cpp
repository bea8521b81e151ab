#include "audio/ZorUiClickAudio.h"

#include "audio/ZorAudioRuntime.h"

namespace Zor::Audio {

void ZorUiClickAudio::Awake() {
  if (added_) return;
  if (auto* button = GetComponent<engine::Button>()) {
    button->onClick.Add(button, [] { ZorAudioRuntime::PlayUiClick(); });
    added_ = true;
  }
}

}  // namespace Zor::Audio
