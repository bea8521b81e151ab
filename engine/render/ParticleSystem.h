#pragma once
// engine::ParticleSystem: a particle emitter built in code. Headless it runs a simple simulation in the frame's
// presentation step: emission by rate and bursts over its cycle, explicit Emit calls, particles moving by velocity
// and gravity and dying at the end of their lifetime. Play/Stop/Pause/Clear act on the child systems too unless told
// otherwise. A system with play-on-awake starts playing whenever it is enabled. A ParticleSystemRenderer is added
// with it.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/ParticleSystemModules.h"
#include "engine/render/ParticleSystemRenderer.h"

namespace engine {

/// One live particle (positions in the simulation space).
struct Particle {
  Vector3 position;
  Vector3 velocity;
  Vector3 lifetimeVelocity;  ///< from the velocity-over-lifetime module
  float startLifetime = 1.0f;
  float remainingLifetime = 1.0f;
  float startSize = 1.0f;
  Color startColor = Color::white();
  float rotation = 0.0f;  ///< radians
  std::uint32_t randomSeed = 0;
};

/// What an explicit Emit overrides; unset values come from the system's settings.
struct ParticleEmitParams {
  bool hasPosition = false;
  Vector3 position;  ///< in the simulation space (shape is not applied when set, unless applyShapeToPosition)
  bool applyShapeToPosition = false;
  bool hasVelocity = false;
  Vector3 velocity;
  bool hasStartLifetime = false;
  float startLifetime = 0.0f;
  bool hasStartSize = false;
  float startSize = 0.0f;
  bool hasStartColor = false;
  Color startColor;
  bool hasRotation = false;
  float rotation = 0.0f;

  void SetPosition(const Vector3& p) { position = p, hasPosition = true; }
  void SetVelocity(const Vector3& v) { velocity = v, hasVelocity = true; }
  void SetStartLifetime(float s) { startLifetime = s, hasStartLifetime = true; }
  void SetStartSize(float s) { startSize = s, hasStartSize = true; }
  void SetStartColor(const Color& c) { startColor = c, hasStartColor = true; }
  void SetRotation(float r) { rotation = r, hasRotation = true; }
};

class ParticleSystem final : public Component {
  ZOR_COMPONENT(ParticleSystem)
  ZOR_DISALLOW_MULTIPLE()
  ZOR_REQUIRE(ParticleSystemRenderer)

 public:
  ParticleSystem();

  ParticleMainModule& main() { return main_; }
  const ParticleMainModule& main() const { return main_; }
  ParticleEmissionModule& emission() { return emission_; }
  const ParticleEmissionModule& emission() const { return emission_; }
  ParticleShapeModule& shape() { return shape_; }
  const ParticleShapeModule& shape() const { return shape_; }
  ParticleVelocityOverLifetimeModule& velocityOverLifetime() { return velocityOverLifetime_; }
  ParticleColorOverLifetimeModule& colorOverLifetime() { return colorOverLifetime_; }
  ParticleSizeOverLifetimeModule& sizeOverLifetime() { return sizeOverLifetime_; }
  /// The renderer on the same object.
  ParticleSystemRenderer* renderer() const { return GetComponent<ParticleSystemRenderer>(); }

  /// Starts (or resumes) playing: the cycle restarts from 0 unless paused.
  void Play(bool withChildren = true);
  /// Stops emitting; with StopEmittingAndClear the live particles go too.
  void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  /// Freezes the simulation (Play resumes it).
  void Pause(bool withChildren = true);
  /// Removes every live particle.
  void Clear(bool withChildren = true);
  /// Emits `count` particles now with the system's settings (playing or not), up to maxParticles.
  void Emit(int count);
  /// Emits `count` particles with the given overrides.
  void Emit(const ParticleEmitParams& params, int count);

  /// True from Play until Stop, or until a non-looping cycle ended and its last particle died.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isEmitting() const { return emitting_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
  /// Live particles.
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Seconds into the current cycle.
  float time() const { return time_; }
  /// True while playing or while particles live (in this system or, with `withChildren`, a child).
  bool IsAlive(bool withChildren = true) const;
  /// How many particles were emitted in total.
  std::int64_t totalEmitted() const { return totalEmitted_; }

  /// Advances the simulation by `dt` seconds (called by the presentation step; tests may call it).
  void Simulate(float dt);

  void OnEnable() override;

  ZOR_FIELDS(main_, emission_, shape_, velocityOverLifetime_, colorOverLifetime_, sizeOverLifetime_)

 private:
  template <class Fn>
  void ForSelfAndChildren(bool withChildren, Fn fn);
  void EmitOne(const ParticleEmitParams* params);
  float Random01();
  void ShapeSample(Vector3& position, Vector3& direction);
  /// How many generator values ShapeSample takes (each Random01 takes one).
  int ShapeDraws() const;

  ParticleMainModule main_;
  ParticleEmissionModule emission_;
  ParticleShapeModule shape_;
  ParticleVelocityOverLifetimeModule velocityOverLifetime_;
  ParticleColorOverLifetimeModule colorOverLifetime_;
  ParticleSizeOverLifetimeModule sizeOverLifetime_;

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
  float delayLeft_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  std::vector<int> burstCyclesDone_;
  std::int64_t totalEmitted_ = 0;
  std::mt19937 rng_;  // seeded from the instance id
};

}  // namespace engine
