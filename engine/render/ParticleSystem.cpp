/*
 * Emits, moves and retires the particles of one emitter. Simulate first turns elapsed cycle time
 * into particle counts from the rate and the bursts; these go through Emit to EmitOne, which takes
 * a start point from ShapeSample and fills one Particle. It then ages and moves the whole list and
 * drops the dead. Play, Stop and Pause steer this through flags and counters that Simulate reads.
 * Random choices share rng_, so the number and order of draws decide the values that follow.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/RenderSimulation.h"

namespace engine {
namespace {
constexpr float kGravity = 9.81f;
constexpr float kMinDuration = 0.05f;
}  // namespace

// With children included, this system is reached only through the component list, so that list has
// to contain it.
template <class Fn>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>(true)) fn(*ps);
}

// Multiplying by a large odd constant, modulo 2^32, spreads neighbouring ids over distant seeds;
// the same id repeats the same sequence.
ParticleSystem::ParticleSystem() : rng_(static_cast<std::uint32_t>(GetInstanceID()) * 2654435761u) {}

void ParticleSystem::OnEnable() {
  RenderSimulation::Ensure();
  if (main_.playOnAwake) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    if (ps.paused_) {
      ps.paused_ = false;
      return;
    }
    if (ps.playing_) return;
    RenderSimulation::Ensure();
    ps.playing_ = true;
    ps.emitting_ = true;
    ps.time_ = 0.0f;
    ps.emitAccumulator_ = 0.0f;
    ps.delayLeft_ = std::max(0.0f, ps.main_.startDelay.Evaluate(ps.Random01()));
    ps.burstCyclesDone_.assign(ps.emission_.bursts.size(), 0);
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) {
    // Particles left alive still age, since Simulate ties only emission to playing_; clearing
    // paused_ lets them do so even after a pause.
    ps.playing_ = false;
    ps.emitting_ = false;
    ps.paused_ = false;
    ps.time_ = 0.0f;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    if (ps.playing_ || !ps.particles_.empty()) ps.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (playing_ || !particles_.empty()) return true;
  if (!withChildren) return false;
  for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>(true))
    if (ps != this && ps->IsAlive(false)) return true;
  return false;
}

float ParticleSystem::Random01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }

void ParticleSystem::ShapeSample(Vector3& position, Vector3& direction) {
  position = Vector3::zero();
  direction = Vector3::forward();
  if (!shape_.enabled) return;
  const float r = shape_.radius;
  // Uniform over the unit sphere's surface: z is picked evenly, and the ring at that height has
  // radius sqrt(1 - z * z). Takes two draws.
  auto randomUnit = [this] {
    const float z = Random01() * 2.0f - 1.0f;
    const float a = Random01() * 2.0f * Mathf::PI;
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3(s * std::cos(a), s * std::sin(a), z);
  };
  switch (shape_.shapeType) {
    case ParticleSystemShapeType::Sphere:
    case ParticleSystemShapeType::Hemisphere: {
      Vector3 d = randomUnit();
      if (shape_.shapeType == ParticleSystemShapeType::Hemisphere && d.z < 0) d.z = -d.z;
      direction = d;
      // The cube root spreads points evenly by volume: a draw of 0.125 gives half the radius,
      // within which an eighth of the sphere lies.
      position = d * (r * std::cbrt(Random01()));
      break;
    }
    case ParticleSystemShapeType::Cone: {
      const float a = Random01() * shape_.arc * Mathf::Deg2Rad;
      const float dist = r * std::sqrt(Random01());
      const Vector3 radial(std::cos(a), std::sin(a), 0.0f);
      position = radial * dist;
      // The tilt grows from none at the centre to the full angle at the rim: with 25 degrees, a
      // point halfway out leans 12.5. A zero radius emits straight along +Z.
      const float spread = Mathf::Clamp(shape_.angle, 0.0f, 90.0f) * Mathf::Deg2Rad * (r > 0 ? dist / r : 0.0f);
      direction = Vector3(radial.x * std::sin(spread), radial.y * std::sin(spread), std::cos(spread));
      break;
    }
    case ParticleSystemShapeType::Box:
      position = Vector3((Random01() - 0.5f) * shape_.scale.x, (Random01() - 0.5f) * shape_.scale.y,
                         (Random01() - 0.5f) * shape_.scale.z);
      break;
    case ParticleSystemShapeType::Circle: {
      const float a = Random01() * shape_.arc * Mathf::Deg2Rad;
      const Vector3 radial(std::cos(a), std::sin(a), 0.0f);
      position = radial * (r * std::sqrt(Random01()));
      direction = radial;
      break;
    }
    case ParticleSystemShapeType::Edge:
      position = Vector3((Random01() * 2.0f - 1.0f) * r, 0.0f, 0.0f);
      direction = Vector3::up();
      break;
    case ParticleSystemShapeType::Rectangle:
      position = Vector3((Random01() - 0.5f) * shape_.scale.x, (Random01() - 0.5f) * shape_.scale.y, 0.0f);
      break;
  }
  position += shape_.position;
}

// Must agree with the draws made in ShapeSample whenever a shape changes there: a sphere takes two
// for the direction and one for the distance, hence 3.
int ParticleSystem::ShapeDraws() const {
  if (!shape_.enabled) return 0;
  switch (shape_.shapeType) {
    case ParticleSystemShapeType::Sphere:
    case ParticleSystemShapeType::Hemisphere:
    case ParticleSystemShapeType::Box:
      return 3;
    case ParticleSystemShapeType::Cone:
    case ParticleSystemShapeType::Circle:
    case ParticleSystemShapeType::Rectangle:
      return 2;
    case ParticleSystemShapeType::Edge:
      return 1;
  }
  return 0;
}

void ParticleSystem::EmitOne(const ParticleEmitParams* params) {
  if (static_cast<int>(particles_.size()) >= std::max(0, main_.maxParticles)) return;
  Particle p;
  Vector3 pos, dir;
  const bool ownVelocity = params && params->hasVelocity;
  if (ownVelocity && params->hasPosition && !params->applyShapeToPosition) {
    // Neither the shape's point nor its direction is used: take its draws alone, so later values stay the same.
    rng_.discard(ShapeDraws());
  } else {
    ShapeSample(pos, dir);
  }
  const bool world = main_.simulationSpace == ParticleSystemSimulationSpace::World;
  const Transform* t = transform();
  if (params && params->hasPosition) {
    p.position = params->applyShapeToPosition ? params->position + pos : params->position;
  } else {
    p.position = world ? t->TransformPoint(pos) : pos;
  }
  if (ownVelocity) {
    p.velocity = params->velocity;
  } else {
    const Vector3 worldDir = world ? t->TransformDirection(dir) : dir;
    p.velocity = worldDir * main_.startSpeed.Evaluate(Random01());
  }
  // Evaluate is handed a draw even for a constant setting, so changing a constant into a range
  // does not shift later values; an override skips its draw.
  p.startLifetime =
      (params && params->hasStartLifetime) ? params->startLifetime : main_.startLifetime.Evaluate(Random01());
  p.remainingLifetime = p.startLifetime;
  p.startSize = (params && params->hasStartSize) ? params->startSize : main_.startSize.Evaluate(Random01());
  p.startColor = (params && params->hasStartColor) ? params->startColor : main_.startColor.Evaluate(Random01());
  p.rotation = (params && params->hasRotation) ? params->rotation : main_.startRotation.Evaluate(Random01());
  if (velocityOverLifetime_.enabled) {
    Vector3 v(velocityOverLifetime_.x.Evaluate(Random01()), velocityOverLifetime_.y.Evaluate(Random01()),
              velocityOverLifetime_.z.Evaluate(Random01()));
    // Turned into world space once, at birth, so rotating the object later does not bend the path
    // of live particles.
    if (world && velocityOverLifetime_.space == ParticleSystemSimulationSpace::Local) v = t->TransformDirection(v);
    p.lifetimeVelocity = v;
  }
  p.randomSeed = static_cast<std::uint32_t>(rng_());
  if (p.remainingLifetime <= 0.0f) return;
  particles_.push_back(p);
  ++totalEmitted_;
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne(nullptr);
}

void ParticleSystem::Emit(const ParticleEmitParams& params, int count) {
  for (int i = 0; i < count; ++i) EmitOne(&params);
}

void ParticleSystem::Simulate(float dt) {
  if (paused_ || dt <= 0.0f) return;
  if (playing_ && emitting_) {
    float edt = dt;
    // The delay eats into this step first: with 0.2 s left and dt 0.5, emission gets 0.3 s.
    if (delayLeft_ > 0.0f) {
      const float used = std::min(delayLeft_, edt);
      delayLeft_ -= used;
      edt -= used;
    }
    const float duration = std::max(kMinDuration, main_.duration);
    if (burstCyclesDone_.size() != emission_.bursts.size()) burstCyclesDone_.resize(emission_.bursts.size(), 0);
    float from = time_;
    float remaining = edt;
    // Splits the step at cycle ends: at time 4.8 of 5 with 0.7 s to spend, a looping system runs
    // 4.8 to 5, then 0 to 0.5. The minimum duration keeps a zero-length cycle from looping here
    // forever.
    while (remaining > 0.0f && emitting_) {
      const float untilEnd = duration - from;
      const bool reachesEnd = remaining >= untilEnd;
      const float seg = reachesEnd ? untilEnd : remaining;
      const float to = reachesEnd ? duration : from + seg;
      if (emission_.enabled) {
        // The fraction is carried over: 10 per second for 0.25 s gives 2.5, so 2 are emitted and
        // 0.5 waits for the next piece.
        emitAccumulator_ +=
            std::max(0.0f, emission_.rateOverTime.Evaluate(Random01()) * emission_.rateOverTimeMultiplier) * seg;
        const int n = static_cast<int>(std::floor(emitAccumulator_));
        emitAccumulator_ -= static_cast<float>(n);
        Emit(n);
        for (std::size_t i = 0; i < emission_.bursts.size(); ++i) {
          const ParticleBurst& b = emission_.bursts[i];
          int& done = burstCyclesDone_[i];
          // Fires the repetitions due before this piece ends: time 1, interval 0.5 and three
          // cycles give 1, 1.5 and 2. One exactly on the end waits for the next piece. The floor
          // of 0.0001 on the interval lets an unlimited burst reach the end.
          while (b.cycleCount <= 0 || done < b.cycleCount) {
            const float at = b.time + static_cast<float>(done) * std::max(0.0001f, b.repeatInterval);
            if (at >= duration || at >= to) break;
            // Counted before the chance is rolled, so a repetition that fails is used up.
            ++done;
            if (b.probability >= 1.0f || Random01() < b.probability)
              Emit(static_cast<int>(std::lround(b.count.Evaluate(Random01()))));
          }
        }
      }
      remaining -= seg;
      from = to;
      if (!reachesEnd) break;
      if (main_.loop) {
        from = 0.0f;
        std::fill(burstCyclesDone_.begin(), burstCyclesDone_.end(), 0);
      } else {
        // playing_ stays set until the last particle has died, which is checked at the end of
        // Simulate.
        emitting_ = false;
      }
    }
    time_ = std::min(from, duration);
  }
  // Age and move.
  const bool world = main_.simulationSpace == ParticleSystemSimulationSpace::World;
  const Vector3 gravity = Vector3::down() * (kGravity * main_.gravityModifier.constant());
  Vector3 g = gravity;
  // Local particles move in the object's frame, so gravity is turned into it to keep pulling
  // towards the world's down.
  if (!world) g = transform()->InverseTransformDirection(gravity);
  for (Particle& p : particles_) {
    p.remainingLifetime -= dt;
    p.velocity += g * dt;
    p.position += (p.velocity + p.lifetimeVelocity) * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });
  if (playing_ && !emitting_ && particles_.empty()) {
    playing_ = false;
    time_ = 0.0f;
  }
}

}  // namespace engine
