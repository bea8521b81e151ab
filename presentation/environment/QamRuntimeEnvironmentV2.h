#pragma once
// Zor::Presentation::QamRuntimeEnvironmentV2: a fallback match environment made of primitives under the marked root
// "QAM_PRODUCTION_ENVIRONMENT": a 180 m island terrain with a wavy coast (mesh collider), coarse roads, four building
// clusters, seeded rocks and trees and a central landmark. Dormant: its start-up hook does nothing and nothing in the
// game subscribes its scene-loaded handler (the library-model authority switches it off in "Match"); `Activate`
// subscribes it for tests, benchmarks and exports. Once active, each "Match" load waits one frame and then ensures the
// environment 20 times, 0.2 s of real time apart.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace Zor::Presentation {

class QamRuntimeEnvironmentV2 : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeEnvironmentV2)
 public:
  static constexpr std::string_view RootName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr float Size = 180.0f;
  static constexpr int Grid = 49;
  static constexpr int Passes = 20;
  static constexpr double PassIntervalSeconds = 0.2;

  /// Start-up hook (after the first scene): empty, the layer is dormant.
  static void Bootstrap();
  /// Creates the persistent instance "QAM_RuntimeEnvironmentV2" unless one exists and subscribes its scene-loaded
  /// handler. Nothing in the game calls it.
  static QamRuntimeEnvironmentV2* Activate();
  static QamRuntimeEnvironmentV2* Instance();

  /// Keeps a marked root; else replaces an unmarked one by a new marked root with every piece, and hides the
  /// safety ground's renderers.
  static void EnsureEnvironment();
  /// The terrain "ENV_TERRAIN": a 49 x 49 vertex grid on the height field, triangles only in island cells.
  static engine::GameObject* BuildTerrain(engine::Transform* parent);
  /// Whether the terrain cell of row i and column j (0..47) belongs to the island.
  static bool IsIslandCell(int i, int j);
  static void BuildRoads(engine::Transform* parent);
  static void BuildPois(engine::Transform* parent);
  static void BuildRocks(engine::Transform* parent);
  static void BuildTrees(engine::Transform* parent);
  static void BuildCentralLandmark(engine::Transform* parent);
  /// A cube with its collider `name` under `parent`, at a world position, turned by `yRotation` degrees.
  static engine::GameObject* CreateBox(engine::Transform* parent, std::string_view name,
                                       const engine::Vector3& position, const engine::Vector3& scale, float yRotation,
                                       const std::shared_ptr<engine::Material>& material);

  /// The fallback materials, each made once per run on first use (null while no lit shader exists).
  enum class Slot { Terrain, Road, Concrete, Roof, Metal, Rock, Trunk, Leaf };
  static std::shared_ptr<engine::Material> Material(Slot slot);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
};

}  // namespace Zor::Presentation
