#include "audio/ZorAudioRuntime.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Singleton.h"

namespace Zor::Audio {

engine::Ref<ZorAudioRuntime> ZorAudioRuntime::Instance() { return engine::Singleton<ZorAudioRuntime>::Get(); }

bool ZorAudioRuntime::SfxEnabled() { return engine::PlayerPrefs::GetInt("zor_sfx", 1) == 1; }

namespace {

void PlayClick(float volume) {
  auto service = ZorAudioRuntime::Instance();
  if (!service || !ZorAudioRuntime::SfxEnabled()) return;
  engine::AudioSource* source = service->effectsSource.get();
  if (!source || !service->clickClip) return;
  source->PlayOneShot(service->clickClip, volume);
}

}  // namespace

void ZorAudioRuntime::PlayActionTap() { PlayClick(kActionTapVolume); }

void ZorAudioRuntime::PlayUiClick() { PlayClick(kUiClickVolume); }

void ZorAudioRuntime::Awake() { engine::Singleton<ZorAudioRuntime>::ClaimPersistent(this); }

void ZorAudioRuntime::OnDestroy() { engine::Singleton<ZorAudioRuntime>::Release(this); }

}  // namespace Zor::Audio
