#pragma once
// Zor::Presentation::QamRuntimeRoadSurfaceV2: lays textured road surfaces that follow the height field over a marked
// environment root, visual only, and switches off the root's three coarse road boxes. Dormant like the fallback
// environment: its start-up hook does nothing; `Activate` subscribes it for tests, benchmarks and exports. Once
// active, each "Match" load waits one frame and checks for the marked root up to 25 times, 0.2 s apart, building the
// surfaces once per root.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Material;
}

namespace Zor::Presentation {

class QamRuntimeRoadSurfaceV2 : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeRoadSurfaceV2)
 public:
  static constexpr float Size = 180.0f;
  static constexpr std::string_view SurfacesName = "QAM_V2_ROAD_SURFACES";
  static constexpr std::string_view SandTexturePath = "Textures/QAM/External3D/sand_03/sand_03_diff_1k";
  static constexpr int Checks = 25;
  static constexpr double CheckIntervalSeconds = 0.2;

  /// Start-up hook (after the first scene): empty, the layer is dormant.
  static void Bootstrap();
  /// Creates the persistent instance "QAM_RuntimeRoadSurfaceV2" unless one exists and subscribes its scene-loaded
  /// handler. Nothing in the game calls it.
  static QamRuntimeRoadSurfaceV2* Activate();
  static QamRuntimeRoadSurfaceV2* Instance();

  /// "QAM_V2_ROAD_SURFACES" under `parent` with every segment and route; the coarse road boxes switched off.
  static void BuildRoads(engine::Transform* parent);
  /// The road surface material, made once per run (null while no lit shader exists).
  static std::shared_ptr<engine::Material> RoadMaterial();
  /// A collider-less cube `prefix` + "_SURFACE" under `parent` at a world position, turned by `yRotation` degrees.
  static engine::GameObject* CreateSegment(engine::Transform* parent, const engine::Vector3& position,
                                           const engine::Vector3& scale, float yRotation,
                                           const std::shared_ptr<engine::Material>& material, std::string_view prefix);
  /// Segments of at most 5 m from `from` to `to` (x, z), each 0.35 m longer so neighbours overlap; none under 0.1 m.
  static void CreateRoute(engine::Transform* parent, const engine::Vector2& from, const engine::Vector2& to,
                          float width, const std::shared_ptr<engine::Material>& material, std::string_view prefix);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine WaitForRoot();
};

}  // namespace Zor::Presentation
