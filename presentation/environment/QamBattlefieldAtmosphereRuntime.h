#pragma once
// Zor::Presentation::QamBattlefieldAtmosphereRuntime: a procedural atmosphere for the match scene: a sky box and a
// sky dome that follows the camera, linear fog, three-colour ambient light, a sun and a camera fill light, an ocean
// plane under the environment root, and once per scene a seeded scatter of nature models and a fixed layout of
// combat props around it. Dormant: its start-up hook does nothing and nothing in the game subscribes its
// scene-loaded handler (the library-model authority switches it off in "Match"); `Activate` subscribes it for tests,
// benchmarks and exports. Once active, each "Match" load runs 28 passes 0.2 s of real time apart.
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace Zor::Presentation {

class QamBattlefieldAtmosphereRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamBattlefieldAtmosphereRuntime)
  ZOR_EXECUTION_ORDER(5000)
 public:
  static constexpr std::string_view DeadTreePath = "Models/QAM/External3D/Nature/dead_tree_trunk/dead_tree_trunk_1k";
  static constexpr std::string_view DeadTreeTex =
      "Models/QAM/External3D/Nature/dead_tree_trunk/textures/dead_tree_trunk_diff_1k";
  static constexpr std::string_view QuiverTreePath = "Models/QAM/External3D/Nature/quiver_tree_01/quiver_tree_01_1k";
  static constexpr std::string_view QuiverTrunkTex =
      "Models/QAM/External3D/Nature/quiver_tree_01/quiver_tree_01_trunk_diff_1k";
  static constexpr std::string_view QuiverLeafTex =
      "Models/QAM/External3D/Nature/quiver_tree_01/quiver_tree_01_leaf_diff_1k";
  static constexpr std::string_view StumpPath = "Models/QAM/External3D/Nature/tree_stump_01/tree_stump_01_1k";
  static constexpr std::string_view StumpTex =
      "Models/QAM/External3D/Nature/tree_stump_01/textures/tree_stump_01_diff_1k";
  static constexpr std::string_view Shrub03Path = "Models/QAM/External3D/Nature/shrub_03/shrub_03_1k";
  static constexpr std::string_view Shrub04Path = "Models/QAM/External3D/Nature/shrub_04/shrub_04_1k";
  static constexpr std::string_view BarrelPath = "Models/QAM/External3D/Environment/barrel_03/barrel_03_1k";
  static constexpr std::string_view BarrelTex =
      "Models/QAM/External3D/Environment/barrel_03/textures/barrel_03_diff_1k";
  static constexpr std::string_view CratePath =
      "Models/QAM/External3D/Environment/wooden_military_crate/wooden_military_crate_1k";
  static constexpr std::string_view CrateTex =
      "Models/QAM/External3D/Environment/wooden_military_crate/textures/wooden_military_crate_diff_1k";
  static constexpr std::string_view BarrierPath =
      "Models/QAM/External3D/Environment/concrete_road_barrier/concrete_road_barrier_1k";
  static constexpr std::string_view BarrierTex =
      "Models/QAM/External3D/Environment/concrete_road_barrier/textures/concrete_road_barrier_diff_1k";
  static constexpr std::string_view ContainerPath = "Models/QAM/External3D/Buildings/Industrial/shipping-container-a";
  static constexpr std::string_view FencePath = "Models/QAM/External3D/Buildings/Suburban/fence";
  static constexpr std::string_view RustMetalTex = "Textures/QAM/External3D/rusty_metal_05/rusty_metal_05_diff_1k";
  static constexpr std::string_view SkyTexturePath = "Textures/QAM/External3D/Sky/quarry_04_puresky_1k";
  static constexpr std::string_view DomeTexturePath = "Textures/QAM/External3D/Sky/quarry_04_puresky_2k";
  static constexpr std::string_view RootName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr int Passes = 28;
  static constexpr double PassIntervalSeconds = 0.2;
  static constexpr float DomeRadius = 340.0f;
  static constexpr int DomeSegments = 48;
  static constexpr int DomeRings = 24;

  /// The cached materials, each made once per run on first use.
  enum class Cache {
    DeadTree,
    Stump,
    Shrub03,
    Shrub04,
    Crate,
    Barrel,
    Barrier,
    Container,
    Fence,
    QuiverTrunk,
    QuiverLeaf,
    Count
  };

  /// Start-up hook (after the first scene): empty, the layer is dormant.
  static void Bootstrap();
  /// Creates the persistent instance "QAM_BattlefieldAtmosphereRuntime" unless one exists and subscribes its
  /// scene-loaded handler. Nothing in the game calls it.
  static QamBattlefieldAtmosphereRuntime* Activate();
  static QamBattlefieldAtmosphereRuntime* Instance();

  /// Sky box, fog, ambient light, sun, camera settings and fill light.
  static void ApplyAtmosphere();
  /// The sky dome (created when missing), its material and its place at the camera.
  static void EnsureSkyDome();
  /// The double-sided dome mesh "QAM_SkyDomeMesh" (radius, segments around, rings).
  static std::shared_ptr<engine::Mesh> BuildDomeMesh(float radius, int segments, int rings);
  /// The ocean plane "QAM_OCEAN" under `root`, created when missing.
  static void EnsureOcean(engine::Transform* root);
  /// The seeded nature scatter under a new "QAM_REAL_NATURE_DETAIL" (nothing when it exists).
  static void PlaceNatureScatter(engine::Transform* root);
  /// The combat props under a new "QAM_COMBAT_DETAIL" (nothing when it exists).
  static void PlaceCombatProps(engine::Transform* root);
  /// A point between `minDistance` and `maxDistance` from the centre away from the roads and clusters, on the
  /// height field; (60, 0.15, 60) after 80 failed attempts. Draws two fractions per attempt from `draw`.
  template <class Draw>
  static engine::Vector3 PickNaturalPoint(Draw&& draw, float minDistance, float maxDistance);
  /// Whether a candidate point fails: within 10 m of a main road's axis or strictly within 17 m of a cluster centre.
  static bool RejectsNaturalPoint(float x, float z);
  static float Height(float x, float z);
  static std::shared_ptr<engine::Material> Material(Cache cache);

  /// Props and models placed by the layer (null when the template is missing).
  static engine::GameObject* SpawnCombatProp(engine::Transform* parent, std::string_view path,
                                             const std::shared_ptr<engine::Material>& material, std::string_view name,
                                             float x, float z, float size, float yaw);
  static engine::GameObject* SpawnNatureModel(engine::Transform* parent, std::string_view path,
                                              const std::shared_ptr<engine::Material>& material, std::string_view name,
                                              const engine::Vector3& position, float height, float yaw);
  static engine::GameObject* SpawnQuiverTree(engine::Transform* parent, std::string_view name,
                                             const engine::Vector3& position, float height, float yaw);

  void LateUpdate() override;
  void OnDestroy() override;

  bool decorated = false;
  ZOR_FIELDS(decorated)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void Pass();
};

template <class Draw>
engine::Vector3 QamBattlefieldAtmosphereRuntime::PickNaturalPoint(Draw&& draw, float minDistance, float maxDistance) {
  constexpr float kTwoPi = 6.28318530717958647692f;
  for (int attempt = 0; attempt < 80; ++attempt) {
    const float angle = static_cast<float>(draw()) * kTwoPi;
    double second = draw();
    second = second < 0.0 ? 0.0 : (second > 1.0 ? 1.0 : second);
    const float distance = minDistance + (maxDistance - minDistance) * static_cast<float>(second);
    const float x = std::cos(angle) * distance;
    const float z = std::sin(angle) * distance;
    if (!RejectsNaturalPoint(x, z)) return {x, Height(x, z), z};
  }
  return {60.0f, 0.15f, 60.0f};
}

}  // namespace Zor::Presentation
