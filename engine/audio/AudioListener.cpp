/*
 * Finds the listener by scanning the live objects on each call, and keeps the master volume and
 * pause flag in one state shared by all listeners.
 */
#include "engine/audio/AudioListener.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {
struct ListenerState {
  float volume = 1.0f;
  bool pause = false;
};
// Without a current application a static fallback is used; its values are not carried into an
// application's own state.
ListenerState& S() {
  if (Application* app = Application::Current()) return app->Service<ListenerState>();
  static ListenerState fallback;
  return fallback;
}
}  // namespace

AudioListener* AudioListener::Find() {
  for (AudioListener* l : FindObjectsOfType<AudioListener>(false))
    if (l->enabled()) return l;
  return nullptr;
}

float AudioListener::volume() { return S().volume; }
void AudioListener::SetVolume(float v) { S().volume = Mathf::Clamp01(v); }
bool AudioListener::pause() { return S().pause; }
void AudioListener::SetPause(bool paused) { S().pause = paused; }

}  // namespace engine
