#pragma once
// Zor::Presentation::QamExternal3DWorldRuntime: dresses a procedural environment of named primitives with imported
// models and textured materials: terrain and roads get sand textures, box buildings become modular factory buildings
// (interior block, wall modules with windows and a door, roof slab), the tower a water tower, trees, rocks and cover
// boxes library models. Replaced pieces keep their colliders with their renderers off; every replacement is named
// after the piece ("QAM_EXT_" + name). Dormant: its start-up hook does nothing and nothing in the game subscribes its
// scene-loaded handler (the library-model authority switches it off in "Match"); `Activate` subscribes it for tests,
// benchmarks and exports. Once active, each "Match" load waits one frame and applies 18 passes 0.25 s apart.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Material;
}

namespace Zor::Presentation {

class QamExternal3DWorldRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamExternal3DWorldRuntime)
 public:
  static constexpr std::string_view BoulderPath = "Models/QAM/External3D/Environment/boulder_01/boulder_01_1k";
  static constexpr std::string_view BarrierPath =
      "Models/QAM/External3D/Environment/concrete_road_barrier/concrete_road_barrier_1k";
  static constexpr std::string_view CratePath =
      "Models/QAM/External3D/Environment/wooden_military_crate/wooden_military_crate_1k";
  static constexpr std::string_view BarrelPath = "Models/QAM/External3D/Environment/barrel_03/barrel_03_1k";
  static constexpr std::string_view QuiverTreePath = "Models/QAM/External3D/Nature/quiver_tree_01/quiver_tree_01_1k";
  static constexpr std::string_view TreeLargePath = QuiverTreePath;
  static constexpr std::string_view DeadTreePath = "Models/QAM/External3D/Nature/dead_tree_trunk/dead_tree_trunk_1k";
  static constexpr std::string_view TreeSmallPath = DeadTreePath;
  static constexpr std::string_view WaterTowerPath = "Models/QAM/External3D/Buildings/Industrial/water-tower";
  static constexpr std::string_view FactoryWindowWallPath =
      "Models/QAM/External3D/Buildings/PolyHavenFactory/wall_window_centered_large_01";
  static constexpr std::string_view FactoryDoorWallPath =
      "Models/QAM/External3D/Buildings/PolyHavenFactory/wall_door_recessed_large_01";
  static const std::array<std::string_view, 4> IndustrialBuildingPaths;
  static const std::array<std::string_view, 4> SuburbanBuildingPaths;
  static constexpr std::string_view ExternalPrefix = "QAM_EXT_";
  static constexpr int Passes = 18;
  static constexpr double PassIntervalSeconds = 0.25;

  /// The material factories; each fills its slot once (the double-sided and cut-out ones only with their shader).
  enum class Slot {
    Terrain,
    Road,
    DirtRoad,
    Industrial,
    Boulder,
    Barrier,
    Crate,
    Barrel,
    Metal,
    BuildingInterior,
    BuildingGlass,
    DeadTree,
    QuiverTrunk,
    FactoryBrick,
    FactoryConcrete,
    QuiverLeaf,
    PalmLeaf,
    PalmBark,
    Concrete,
    Suburban,
    Count
  };

  /// Start-up hook (after the first scene): empty, the layer is dormant.
  static void Bootstrap();
  /// Creates the persistent instance "QAM_External3DWorldRuntime" unless one exists and subscribes its scene-loaded
  /// handler. Nothing in the game calls it.
  static QamExternal3DWorldRuntime* Activate();
  static QamExternal3DWorldRuntime* Instance();

  /// One pass: every object of the scene (inactive included) dispatched by its name.
  static void Apply();
  static void ReplaceBuilding(engine::GameObject* owner);
  static void PlaceWallModule(engine::Transform* parent, std::string_view path, const engine::Vector3& center,
                              const engine::Quaternion& rotation, float desiredWidth, float desiredHeight,
                              const std::shared_ptr<engine::Material>& material);
  static void ReplaceVisual(engine::GameObject* owner, std::string_view resourcePath, std::string_view prefix,
                            const std::shared_ptr<engine::Material>& material, bool preserveAspect);
  static void ReplaceTree(engine::GameObject* trunk);
  static void ReplaceCover(engine::GameObject* owner);
  static bool IsCoarseRoad(std::string_view name);
  /// The renderer on the owner's own object is switched off.
  static void DisableRenderer(engine::GameObject* owner);
  /// Every renderer under `root` gets `material` as its shared material, shadows on; nothing without either.
  static void ApplySurface(engine::GameObject* root, const std::shared_ptr<engine::Material>& material);
  /// As ApplySurface, in every material slot (one when a renderer has none).
  static void ApplyMaterial(engine::GameObject* root, const std::shared_ptr<engine::Material>& material);
  static void ApplyNaturalTreeMaterials(engine::GameObject* root, std::string_view sourcePath);
  /// Per-axis fit into `target`: centres matched, then bottoms matched.
  static void FitToBounds(engine::GameObject* model, const engine::Bounds& target);
  /// Uniform fit (smallest ratio, at most 12 times): bottom centres matched.
  static void FitToBoundsUniform(engine::GameObject* model, const engine::Bounds& target);
  static std::optional<engine::Bounds> TryGetBounds(const engine::GameObject* root);
  /// The string hash from 17 with its sign bit cleared; 17 for an empty value.
  static std::int32_t StableNameHash(std::string_view value);
  /// |hash| mod count (0 for count < 2 and for the smallest int).
  static int StableChoice(std::string_view value, int count);
  /// Floors of a building box `height` metres tall: height / 3 rounded half to even, clamped to 1..3.
  static int BuildingFloors(float height);
  static std::shared_ptr<engine::Material> CreateTexturedMaterial(std::string_view name, const engine::Color& color,
                                                                  std::string_view texturePath,
                                                                  const engine::Vector2& textureScale);
  static std::shared_ptr<engine::Material> Material(Slot slot);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
};

}  // namespace Zor::Presentation
