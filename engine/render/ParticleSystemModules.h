#pragma once
// The settings of a particle system, module by module (data only; engine::ParticleSystem acts on them). Defaults are
// at the fields. Angles are in radians unless a field says degrees.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

/// A value that is a constant or random between two constants (picked per particle).
struct MinMaxCurve {
  enum class Mode {
    Constant = 0,     ///< always constantMax
    TwoConstants = 1  ///< uniformly between constantMin and constantMax
  };
  Mode mode = Mode::Constant;
  float constantMin = 0.0f;
  float constantMax = 0.0f;

  MinMaxCurve() = default;
  MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}
  MinMaxCurve(float min, float max) : mode(Mode::TwoConstants), constantMin(min), constantMax(max) {}
  /// The constant (constantMax).
  float constant() const { return constantMax; }
  /// The value for a random fraction `t` in [0, 1].
  float Evaluate(float t) const {
    return mode == Mode::Constant ? constantMax : Mathf::Lerp(constantMin, constantMax, t);
  }
};

/// A colour that is a constant or random between two colours (picked per particle); over a lifetime, `Evaluate`
/// with the age fraction fades from the first colour to the second.
struct MinMaxGradient {
  enum class Mode {
    Color = 0,     ///< always colorMax
    TwoColors = 1  ///< between colorMin and colorMax
  };
  Mode mode = Mode::Color;
  Color colorMin = Color::white();
  Color colorMax = Color::white();

  MinMaxGradient() = default;
  MinMaxGradient(const Color& c) : colorMin(c), colorMax(c) {}
  MinMaxGradient(const Color& a, const Color& b) : mode(Mode::TwoColors), colorMin(a), colorMax(b) {}
  const Color& color() const { return colorMax; }
  Color Evaluate(float t) const { return mode == Mode::Color ? colorMax : Color::Lerp(colorMin, colorMax, t); }
};

/// Where particles live once emitted.
enum class ParticleSystemSimulationSpace {
  Local = 0,  ///< relative to the system's object (they move with it)
  World = 1   ///< in the world (they stay where emitted)
};

/// The emitter's shape.
enum class ParticleSystemShapeType {
  Sphere = 0,      ///< in a sphere of the radius, outwards
  Hemisphere = 2,  ///< in the upper half sphere
  Cone = 4,        ///< from a disc of the radius, within the cone angle around +Z
  Box = 5,         ///< in a box of the scale, along +Z
  Circle = 10,     ///< in a disc of the radius in XY, outwards
  Edge = 12,       ///< along a line of the radius on X, along +Y
  Rectangle = 18   ///< in a rectangle of the scale in XY, along +Z
};

/// What Stop does with live particles.
enum class ParticleSystemStopBehavior {
  StopEmittingAndClear = 0,  ///< removes them
  StopEmitting = 1           ///< lets them finish their lifetime
};

/// The main settings.
struct ParticleMainModule {
  float duration = 5.0f;  ///< seconds of one cycle
  bool loop = true;       ///< restart after each cycle
  MinMaxCurve startDelay{0.0f};
  MinMaxCurve startLifetime{5.0f};
  MinMaxCurve startSpeed{5.0f};
  MinMaxCurve startSize{1.0f};
  MinMaxGradient startColor{Color::white()};
  MinMaxCurve startRotation{0.0f};    ///< radians
  MinMaxCurve gravityModifier{0.0f};  ///< multiple of 9.81 m/s^2 downwards
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  float simulationSpeed = 1.0f;
  bool useUnscaledTime = false;
  int maxParticles = 1000;  ///< live particles beyond this are not emitted
  bool playOnAwake = true;  ///< plays whenever the system is enabled
};

/// A group of particles emitted at a time of the cycle.
struct ParticleBurst {
  float time = 0.0f;             ///< seconds into the cycle
  MinMaxCurve count{30.0f};      ///< particles per cycle of the burst
  int cycleCount = 1;            ///< repetitions (0: for the whole cycle)
  float repeatInterval = 0.01f;  ///< seconds between repetitions
  float probability = 1.0f;      ///< chance of each repetition happening, 0..1

  ParticleBurst() = default;
  ParticleBurst(float t, float c) : time(t), count(c) {}
  ParticleBurst(float t, float c, int cycles, float interval)
      : time(t), count(c), cycleCount(cycles), repeatInterval(interval) {}
};

/// Continuous and burst emission.
struct ParticleEmissionModule {
  bool enabled = true;
  MinMaxCurve rateOverTime{10.0f};  ///< particles per second
  float rateOverTimeMultiplier = 1.0f;  ///< scales rateOverTime (not the bursts)
  std::vector<ParticleBurst> bursts;
};

/// Where particles start and in which direction.
struct ParticleShapeModule {
  bool enabled = true;
  ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
  float radius = 1.0f;
  float angle = 25.0f;  ///< cone angle in degrees
  float arc = 360.0f;   ///< degrees of the circle used
  Vector3 scale = Vector3::one();
  Vector3 position;
};

/// Velocity added over the lifetime (each axis picked per particle).
struct ParticleVelocityOverLifetimeModule {
  bool enabled = false;
  MinMaxCurve x{0.0f};
  MinMaxCurve y{0.0f};
  MinMaxCurve z{0.0f};
  ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
};

/// Colour over the lifetime: from the gradient's first colour at birth to its second at death (multiplying the start
/// colour).
struct ParticleColorOverLifetimeModule {
  bool enabled = false;
  MinMaxGradient color{Color::white()};
};

/// Size over the lifetime: a multiplier from constantMin at birth to constantMax at death.
struct ParticleSizeOverLifetimeModule {
  bool enabled = false;
  MinMaxCurve size{1.0f};
};

}  // namespace engine
