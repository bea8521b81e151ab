/*
 * Hooks into the application's presentation phase and, on every step, mixes the enabled state of
 * the scene's sources, advances them and then moves microphone recordings on.
 */
#include "engine/audio/AudioSystem.h"

#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

AudioSystem::AudioSystem() {
  if (Application* app = Application::Current()) app->AddFrameHook(FramePhase::Presentation, [this] { Step(); });
}

void AudioSystem::Ensure() {
  if (Application* app = Application::Current()) app->Service<AudioSystem>();
}

void AudioSystem::Step() {
  const float dt = Time::unscaledDeltaTime();
  const auto found = FindObjectsOfType<AudioSource>(false);
  AudioMixer::Step(dt, found);  // what this step sounds like, from the sources' state before they advance
  // Works on a copy and checks each reference again, since advancing one source may destroy or
  // disable another.
  for (const Ref<AudioSource>& ref : std::vector<Ref<AudioSource>>(found.begin(), found.end())) {
    AudioSource* s = ref.get();
    if (s && s->enabled()) s->Advance(dt);
  }
  Microphone::Advance(dt);
}

}  // namespace engine
