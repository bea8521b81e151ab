#pragma once
// Zor::World::CindrelSkyBackdrop: the match's sky backdrop, a large panorama cylinder (radius 390 m, from -55 m to
// 430 m) kept centred on the camera horizontally, never vertically, and never turned. It builds the cylinder once
// at its creation from the panorama texture and the backdrop shader loaded by path (an error without either), and
// picks the main camera up later when there is none yet. The match start-up installer creates it on every match load.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Mesh.h"

namespace Zor::World {

class CindrelSkyBackdrop : public engine::Behaviour {
  ZOR_COMPONENT(CindrelSkyBackdrop)
 public:
  static constexpr std::string_view PanoramaPath = "World/cindrel_sky_panorama";
  static constexpr std::string_view ShaderPath = "Shaders/ZorMobileBackdrop";
  static constexpr std::string_view CylinderName = "CindrelSkyCylinder";

  /// A cylinder of 2 x (segments + 1) vertices (the seam doubled so the texture wraps once) and 6 x segments indices,
  /// named "QAM_CindrelSkyCylinder", not saved, normals and bounds recomputed. Fewer than 1 segment counts as 1.
  static std::shared_ptr<engine::Mesh> BuildCylinder(float radius, float bottom, float top, int segments);

  engine::Ref<engine::Transform> cameraTransform;  ///< the camera followed (the main camera's at creation)
  engine::Ref<engine::Transform> cylinder;         ///< the built cylinder

  void Awake() override;
  /// Follows the camera after all updates.
  void LateUpdate() override;

  ZOR_FIELDS(cameraTransform, cylinder)

 private:
  void Build();
};

}  // namespace Zor::World
