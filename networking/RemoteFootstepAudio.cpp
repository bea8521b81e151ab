/*
 * Derives footsteps from how far the object moves between frames, since no step events arrive from
 * the proxy. Update measures horizontal speed, drops the frame when the player is dead, out of
 * earshot, off the ground, too slow or not yet due, and otherwise plays one clip and raises
 * StepEmitted. Configure and Awake both fill in missing assets and restart the position baseline;
 * nextStep and alternate carry the rhythm from one step to the next.
 */
#include "networking/RemoteFootstepAudio.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/render/Camera.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {

namespace {

struct FootstepEvents {
  engine::Event<engine::Vector3, float> stepEmitted;
};

constexpr float kFirstStepDelay = 0.2f;
constexpr float kListenerSearchInterval = 0.75f;
constexpr float kMinStepSpeed = 0.75f;
constexpr float kRunSpeed = 5.4f;

}  // namespace

engine::Event<engine::Vector3, float>& RemoteFootstepAudio::StepEmitted() {
  return engine::PerApplication<FootstepEvents>().stepEmitted;
}

void RemoteFootstepAudio::Awake() {
  if (!proxy) proxy = GetComponent<RemotePlayerProxy>();
  ResolveAssets();
  previousPosition = transform()->position();
}

void RemoteFootstepAudio::Configure(RemotePlayerProxy* value) {
  proxy = value;
  ResolveAssets();
  previousPosition = transform()->position();
  nextStep = engine::Time::unscaledTime() + kFirstStepDelay;
}

bool RemoteFootstepAudio::IsConfigured() const { return proxy && source; }

bool RemoteFootstepAudio::IsSpatial() const {
  const engine::AudioSource* s = source.get();
  return s && s->spatialBlend() >= 0.99f;
}

void RemoteFootstepAudio::ResolveAssets() {
  if (!stepOne) stepOne = engine::Resources::Load<engine::AudioClip>(kStepOnePath);
  if (!stepTwo) stepTwo = engine::Resources::Load<engine::AudioClip>(kStepTwoPath);
  if (source) return;
  engine::AudioSource* own = GetComponent<engine::AudioSource>();
  // A source already on the object keeps its own settings; only one created here gets the 3D
  // setup.
  if (!own) {
    own = gameObject()->AddComponent<engine::AudioSource>().get();
    if (!own) return;
    own->SetPlayOnAwake(false);
    own->SetLoop(false);
    own->SetSpatialBlend(1.0f);
    own->SetRolloffMode(engine::AudioRolloffMode::Logarithmic);
    own->SetMinDistance(1.8f);
    own->SetMaxDistance(hearingDistance);
    own->SetDopplerLevel(0.08f);
    own->SetPriority(180);
  }
  source = own;
}

engine::Transform* RemoteFootstepAudio::ResolveListener(float now) {
  engine::Transform* current = listener.get();
  if (current && current->gameObject()->activeInHierarchy()) return current;
  // Without a usable listener this runs every frame, so scene searches are spaced 0.75 s apart and
  // the calls between them return null.
  if (now < nextListenerResolve) return nullptr;
  nextListenerResolve = now + kListenerSearchInterval;
  listener = nullptr;
  if (auto* found = engine::FindObjectOfType<engine::AudioListener>()) {
    listener = found->transform();
  } else if (auto* camera = engine::Camera::main()) {
    listener = camera->transform();
  }
  return listener.get();
}

void RemoteFootstepAudio::Update() {
  const engine::Vector3 current = transform()->position();
  const RemotePlayerProxy* p = proxy.get();
  if (!p || !p->IsAlive()) {
    // The baseline follows a dead player too, so a move made while dead is not measured as one
    // huge step on revival.
    previousPosition = current;
    return;
  }
  const float now = engine::Time::unscaledTime();
  engine::Transform* ear = ResolveListener(now);
  const engine::Vector3 displacement = engine::Vector3::ProjectOnPlane(current - previousPosition, engine::Vector3::up());
  // Stored before the early returns below, so a player coming back into earshot is measured over
  // one frame only.
  previousPosition = current;

  if (!ear || engine::Vector3::Distance(ear->position(), current) > hearingDistance) return;
  if (p->DropState() != static_cast<int>(NetworkDropState::Grounded)) return;
  if (p->HasExtendedActionState() && !HasFlag(p->ActionFlags(), NetworkActionFlags::Grounded)) return;
  // The floor avoids dividing by a zero frame time. Moving 0.1 m in 1/60 s gives 6 m/s, which
  // counts as running.
  const float speed = displacement.magnitude() / std::max(engine::Time::unscaledDeltaTime(), 0.001f);
  if (speed < kMinStepSpeed || now < nextStep) return;

  const bool running = speed > kRunSpeed;
  nextStep = now + (running ? runInterval : walkInterval);
  float volume = running ? 0.9f : 0.68f;
  // Stance replaces only the volume; interval and pitch still follow the speed.
  if (p->Stance() >= 2)
    volume = 0.22f;
  else if (p->Stance() == 1)
    volume = 0.48f;
  const float pitch = running ? 1.04f : 0.98f;
  const std::shared_ptr<engine::AudioClip>& clip = alternate ? stepOne : stepTwo;
  // Flipped before the clip check, so if one clip is missing the other still gets its turn.
  alternate = !alternate;
  engine::AudioSource* s = source.get();
  if (!s || !clip) return;
  s->SetPitch(pitch);
  s->PlayOneShot(clip, volume);
  StepEmitted().Raise(current, speed);
}

}  // namespace Zor::Networking
