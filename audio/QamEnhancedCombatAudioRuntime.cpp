#include "audio/QamEnhancedCombatAudioRuntime.h"

#include "engine/core/Singleton.h"

namespace Zor::Audio {
namespace {
struct RemoteShotEvents {
  engine::Event<engine::Vector3> heard;
};
}  // namespace

engine::Event<engine::Vector3>& QamEnhancedCombatAudioRuntime::RemoteLoudSoundHeard() {
  return engine::PerApplication<RemoteShotEvents>().heard;
}

}  // namespace Zor::Audio
