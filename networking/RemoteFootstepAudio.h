#pragma once
// RemoteFootstepAudio: alternating 3D footstep sounds of a remote player while it walks on the ground within hearing
// distance of the listener (every 0.43 s walking, every 0.28 s above 5.4 m/s; quieter crouched and prone), each step
// announced through StepEmitted for the HUD's directional cues. The steps play on the player's own source and do not
// consult the audio service's effects switch. A missing proxy, source, clip or listener only silences the steps.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "networking/RemotePlayerProxy.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {


class RemoteFootstepAudio : public engine::Behaviour {
  ZOR_COMPONENT(RemoteFootstepAudio)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr const char* kStepOnePath = "Audio/qam_footstep_sand_01";
  static constexpr const char* kStepTwoPath = "Audio/qam_footstep_sand_02";

  /// Raised after each played step: the player's position and its speed (m/s).
  static engine::Event<engine::Vector3, float>& StepEmitted();

  /// Takes the proxy, loads the missing clips, makes the source when none is set, and waits 0.2 s before a step.
  void Configure(RemotePlayerProxy* value);

  /// A proxy and a source exist.
  bool IsConfigured() const;
  /// Both clips exist.
  bool HasFootstepClips() const { return stepOne && stepTwo; }
  /// A source exists and is (nearly) fully 3D.
  bool IsSpatial() const;
  float HearingDistance() const { return hearingDistance; }
  engine::AudioSource* Source() const { return source.get(); }

  /// Takes the proxy on this object when unset and resolves the clips and the source.
  void Awake() override;
  /// One frame of stepping.
  void Update() override;

  float hearingDistance = 38.0f;  ///< m; no steps beyond, and the source's maximum distance (at least 5)
  float walkInterval = 0.43f;     ///< s between steps walking (at least 0.1)
  float runInterval = 0.28f;      ///< s between steps above 5.4 m/s (at least 0.1)
  engine::Ref<RemotePlayerProxy> proxy;
  engine::Ref<engine::AudioSource> source;  ///< the 3D source on this object
  std::shared_ptr<engine::AudioClip> stepOne;
  std::shared_ptr<engine::AudioClip> stepTwo;

  ZOR_FIELDS(hearingDistance, walkInterval, runInterval, proxy, source, stepOne, stepTwo)

 private:
  void ResolveAssets();
  engine::Transform* ResolveListener(float now);

  engine::Ref<engine::Transform> listener;
  engine::Vector3 previousPosition;
  float nextStep = 0.0f;
  float nextListenerResolve = 0.0f;
  bool alternate = false;
};

}  // namespace Zor::Networking
