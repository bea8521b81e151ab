/*
 * Plays other players' gunshots as positioned 3D sounds. Bootstrap creates one persistent object,
 * whose Awake builds a fixed pool of child audio sources. Update looks for a listener and a
 * network transport at intervals; once subscribed, HandleRemoteFire filters each fire event, plays
 * it on the next source in the rotation and raises RemoteLoudSoundHeard with its origin. An
 * instance that Bootstrap did not register never subscribes.
 */
#include "audio/QamEnhancedCombatAudioRuntime.h"

#include <cmath>
#include <string>

#include "audio/ZorAudioRuntime.h"
#include "backend/SupabaseSession.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/render/Camera.h"
#include "engine/text/Text.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkFireEvent.h"

namespace Zor::Audio {
namespace {

// Held per application and not in plain statics, so instance and subscribers are not shared
// between applications.
struct State {
  engine::Ref<QamEnhancedCombatAudioRuntime> instance;
  engine::Event<engine::Vector3> heard;
};

State& S() { return engine::PerApplication<State>(); }

bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

engine::Ref<QamEnhancedCombatAudioRuntime> QamEnhancedCombatAudioRuntime::Instance() { return S().instance; }

engine::Event<engine::Vector3>& QamEnhancedCombatAudioRuntime::RemoteLoudSoundHeard() { return S().heard; }

void QamEnhancedCombatAudioRuntime::Bootstrap() {
  // Repeated calls do nothing while an instance lives, and so does a call made without an
  // application.
  if (!engine::Application::Current() || S().instance) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  S().instance = go->AddComponent<QamEnhancedCombatAudioRuntime>();
}

bool QamEnhancedCombatAudioRuntime::HasSpatialPool() const {
  for (const auto& entry : pool) {
    if (!entry || entry->spatialBlend() < 0.99f) return false;
  }
  return true;
}

engine::AudioSource* QamEnhancedCombatAudioRuntime::PoolEntry(int index) const {
  return index >= 0 && index < PoolSizeValue ? pool[static_cast<std::size_t>(index)].get() : nullptr;
}

void QamEnhancedCombatAudioRuntime::Awake() {
  remoteShotClip = engine::Resources::Load<engine::AudioClip>(ShotClipPath);
  // A missing clip is logged but the pool is still built; HandleRemoteFire then returns early on
  // each shot.
  if (!remoteShotClip) {
    engine::Log::Error("QAM authored remote-shot audio is missing: " + std::string(ShotClipPath));
  }
  for (int i = 0; i < PoolSizeValue; ++i) {
    auto* go = engine::GameObject::Create("RemoteShot3D_" + std::to_string(i), transform());
    auto* source = go->AddComponent<engine::AudioSource>().get();
    source->SetPlayOnAwake(false);
    source->SetLoop(false);
    source->SetSpatialBlend(1.0f);
    source->SetRolloffMode(engine::AudioRolloffMode::Logarithmic);
    source->SetMinDistance(3.5f);
    source->SetMaxDistance(MaxDistance);
    source->SetDopplerLevel(0.08f);
    source->SetPriority(155);
    pool[static_cast<std::size_t>(i)] = source;
  }
}

void QamEnhancedCombatAudioRuntime::OnDestroy() {
  UnbindTransport();
  // Only the registered instance clears the slot; a scene copy being destroyed must leave it
  // alone.
  if (S().instance.unsafeRaw() == this) S().instance.reset();
}

void QamEnhancedCombatAudioRuntime::Update() {
  if (S().instance.get() != this) return;  // a copy placed in a scene stays idle
  // Unscaled time keeps the lookups going when the game's time scale is zero.
  const float now = engine::Time::unscaledTime();
  if (now < nextResolve) return;
  nextResolve = now + ResolveInterval;
  ResolveListener();
  ResolveTransport();
}

void QamEnhancedCombatAudioRuntime::ResolveListener() {
  if (listener && listener->gameObject()->activeInHierarchy()) return;
  listener.reset();
  // An audio listener is preferred, with the main camera as fallback. If neither exists, listener
  // stays empty and HandleRemoteFire skips its distance test.
  if (auto* found = engine::FindObjectOfType<engine::AudioListener>()) {
    listener = found->transform();
  } else if (auto* camera = engine::Camera::main()) {
    listener = camera->transform();
  }
}

Networking::INetworkTransport* QamEnhancedCombatAudioRuntime::Transport() const {
  return dynamic_cast<Networking::INetworkTransport*>(transportSource.get());
}

void QamEnhancedCombatAudioRuntime::ResolveTransport() {
  if (Transport()) return;
  // Drops the old token before a new subscription, so it is never used on a different transport.
  UnbindTransport();
  auto* transport = engine::FindObjectOfType<Networking::INetworkTransport>();
  // The source is remembered as a component reference, so a transport that is not a component
  // cannot be bound.
  auto* component = dynamic_cast<engine::Component*>(transport);
  if (!component) return;
  transportSource = component;
  // The callback holds a Ref and not a bare this, so an event that arrives after destruction finds
  // null and is ignored.
  const engine::Ref<QamEnhancedCombatAudioRuntime> self(this);
  fireToken = transport->AddFireReceived([self](const Networking::NetworkFireEvent& fire) {
    if (auto* runtime = self.get()) runtime->HandleRemoteFire(fire);
  });
}

void QamEnhancedCombatAudioRuntime::UnbindTransport() {
  if (auto* transport = Transport(); transport && fireToken != 0) transport->RemoveFireReceived(fireToken);
  fireToken = 0;
  transportSource.reset();
}

void QamEnhancedCombatAudioRuntime::HandleRemoteFire(const Networking::NetworkFireEvent& fireEvent) {
  if (!ZorAudioRuntime::SfxEnabled()) return;  // remote gunshots honour the effects switch
  if (!remoteShotClip) return;
  const std::string& self = Backend::SupabaseSession::UserId();
  // With a blank user id the sender cannot be compared, so each shot counts as remote.
  if (!engine::IsBlank(self) && self == fireEvent.playerId) return;  // our own shot coming back from the relay
  // A point that is not finite would pass the distance test (NaN compares false): it is no shot to place.
  if (!IsFinite(fireEvent.origin)) return;
  // Compares squared lengths, which saves a square root; a shot exactly at MaxDistance is still
  // played.
  if (const auto* heardFrom = listener.get();
      heardFrom && (heardFrom->position() - fireEvent.origin).sqrMagnitude() > MaxDistance * MaxDistance) {
    return;
  }
  engine::AudioSource* entry = pool[static_cast<std::size_t>(poolIndex % PoolSizeValue)].get();
  ++poolIndex;  // strict rotation: the oldest source is reused, even when an entry is missing
  if (!entry) return;
  entry->transform()->SetPosition(fireEvent.origin);
  // A slight random pitch keeps repeated shots of the one clip from sounding identical.
  entry->SetPitch(engine::Random::Range(0.985f, 1.018f));
  entry->SetVolume(1.0f);
  entry->PlayOneShot(remoteShotClip, 0.82f);
  if (RemoteLoudSoundHeard().count() > 0) RemoteLoudSoundHeard().Raise(fireEvent.origin);
}

}  // namespace Zor::Audio
