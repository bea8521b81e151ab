/*
 * Supplies a default material and computes a world-space box around the live particles, each
 * counted as a cube of its start size; with none alive the box has zero size at the object's
 * position.
 */
#include "engine/render/ParticleSystemRenderer.h"

#include "engine/core/Transform.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

void ParticleSystemRenderer::Awake() {
  if (materials_.empty()) SetSharedMaterial(DefaultMaterials::particle());
}

Bounds ParticleSystemRenderer::bounds() const {
  ParticleSystem* ps = system_.get();
  if (!ps) {
    ps = GetComponent<ParticleSystem>();
    system_ = Ref<ParticleSystem>(ps);
  }
  if (!ps || ps->particleCount() == 0) return Bounds(transform()->position(), Vector3::zero());
  const bool world = ps->main().simulationSpace == ParticleSystemSimulationSpace::World;
  // The first box seeds b, since encapsulating into a default Bounds could take in space no
  // particle occupies.
  bool first = true;
  Bounds b;
  for (const Particle& p : ps->particles()) {
    const Vector3 pos = world ? p.position : transform()->TransformPoint(p.position);
    Bounds one(pos, Vector3::one() * p.startSize);
    if (first) {
      b = one;
      first = false;
    } else {
      b.Encapsulate(one);
    }
  }
  return b;
}

}  // namespace engine
