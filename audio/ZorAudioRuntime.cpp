#include "audio/ZorAudioRuntime.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Singleton.h"

namespace Zor::Audio {

engine::Ref<ZorAudioRuntime> ZorAudioRuntime::Instance() { return engine::Singleton<ZorAudioRuntime>::Get(); }

bool ZorAudioRuntime::SfxEnabled() { return engine::PlayerPrefs::GetInt("zor_sfx", 1) == 1; }

void ZorAudioRuntime::PlayActionTap() {
  auto service = Instance();
  if (!service || !SfxEnabled()) return;
  engine::AudioSource* source = service->effectsSource.get();
  if (!source || !service->clickClip) return;
  source->PlayOneShot(service->clickClip, kActionTapVolume);
}

void ZorAudioRuntime::Awake() { engine::Singleton<ZorAudioRuntime>::ClaimPersistent(this); }

void ZorAudioRuntime::OnDestroy() { engine::Singleton<ZorAudioRuntime>::Release(this); }

}  // namespace Zor::Audio
