#pragma once
// QamEnhancedCombatAudioRuntime: other players' gunshots in an online match, heard in space. It listens to the relay
// transport's fire events and plays each shot of another player on one of eight pooled 3D sources moved to the
// shot's origin, in strict rotation, then announces it through RemoteLoudSoundHeard (the HUD's directional cue). A
// shot is dropped, with no event, when effects are off, the clip is missing, it is the local player's own shot
// coming back, its origin is not a finite point, or it lies more than 140 m from the listener. The listener and the
// transport are looked up every 0.65 s of unscaled time. Only the copy the start-up hook creates listens; another
// copy placed in a scene stays idle.
#include <array>
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {
class INetworkTransport;
struct NetworkFireEvent;
}  // namespace Zor::Networking

namespace Zor::Audio {

class QamEnhancedCombatAudioRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamEnhancedCombatAudioRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_EnhancedCombatAudio";
  static constexpr std::string_view ShotClipPath = "Audio/qam_rifle_shot";
  /// Number of pooled sources.
  static constexpr int PoolSizeValue = 8;
  /// Shots farther than this from the listener are not heard (metres).
  static constexpr float MaxDistance = 140.0f;
  /// Seconds of unscaled time between two look-ups of listener and transport.
  static constexpr float ResolveInterval = 0.65f;

  /// The copy the start-up hook created, or empty.
  static engine::Ref<QamEnhancedCombatAudioRuntime> Instance();
  /// Raised with the shot's origin for every remote shot actually played, after it started.
  static engine::Event<engine::Vector3>& RemoteLoudSoundHeard();
  /// Start-up hook after the first scene: creates the persistent object and takes it as the instance.
  static void Bootstrap();

  /// The shot clip loaded; the pool's length; every entry exists and is fully spatial.
  bool HasAuthoredShotClip() const { return remoteShotClip != nullptr; }
  int PoolSize() const { return static_cast<int>(pool.size()); }
  bool HasSpatialPool() const;
  /// The pooled source `index` (0..7), or null.
  engine::AudioSource* PoolEntry(int index) const;
  /// Shots handed to the pool so far.
  int PoolIndex() const { return poolIndex; }

  /// Plays one remote shot through the gates.
  void HandleRemoteFire(const Networking::NetworkFireEvent& fireEvent);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ResolveListener();
  void ResolveTransport();
  void UnbindTransport();
  Networking::INetworkTransport* Transport() const;

  std::array<engine::Ref<engine::AudioSource>, PoolSizeValue> pool;
  std::shared_ptr<engine::AudioClip> remoteShotClip;
  engine::Ref<engine::Component> transportSource;  ///< the scene component that implements the transport
  engine::EventToken fireToken = 0;
  engine::Ref<engine::Transform> listener;
  int poolIndex = 0;
  float nextResolve = 0.0f;
};

}  // namespace Zor::Audio
