#pragma once
// engine::ParticleSystemRenderer: how a particle system's particles are drawn. Added with every ParticleSystem.
#include <memory>

#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"

namespace engine {

class Mesh;
class ParticleSystem;

/// How each particle is drawn.
enum class ParticleSystemRenderMode {
  Billboard = 0,            ///< a quad facing the camera
  Stretch = 1,              ///< a quad stretched along the velocity
  HorizontalBillboard = 2,  ///< a quad parallel to the ground
  VerticalBillboard = 3,    ///< a quad upright, facing the camera
  Mesh = 4                  ///< the mesh
};

class ParticleSystemRenderer final : public Renderer {
  ZOR_COMPONENT(ParticleSystemRenderer)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// Starts with the default particle material when given none.
  void Awake() override;
  ParticleSystemRenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(ParticleSystemRenderMode m) { renderMode_ = m; }
  const std::shared_ptr<engine::Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<engine::Mesh> mesh) { mesh_ = std::move(mesh); }
  /// Stretch mode's length per unit of speed.
  float velocityScale() const { return velocityScale_; }
  void SetVelocityScale(float v) { velocityScale_ = v; }
  float lengthScale() const { return lengthScale_; }
  void SetLengthScale(float v) { lengthScale_ = v; }
  /// Largest particle size on screen, as a fraction of the view height (0.5 by default).
  float maxParticleSize() const { return maxParticleSize_; }
  void SetMaxParticleSize(float v) { maxParticleSize_ = v; }
  /// The bounds of the system's live particles (in world space).
  Bounds bounds() const override;

  ZOR_FIELDS(materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_, renderMode_,
             mesh_, velocityScale_, lengthScale_, maxParticleSize_)

 private:
  ParticleSystemRenderMode renderMode_ = ParticleSystemRenderMode::Billboard;
  std::shared_ptr<engine::Mesh> mesh_;
  float velocityScale_ = 0.0f;
  float lengthScale_ = 2.0f;
  float maxParticleSize_ = 0.5f;
  // The object's particle system once found (an object holds at most one): looked up again only when it is gone.
  mutable Ref<ParticleSystem> system_;
};

}  // namespace engine
