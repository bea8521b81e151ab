#pragma once
// Zor::Presentation::QamModernVisualOverhaul: a look-development layer for the marked environment root: a graded
// atmosphere, replacement materials chosen by keywords in object names, Perlin-noise detail textures when the library
// textures are absent, and road markings and lamp posts on the island's height field (building facades and crates
// on request). Dormant: its start-up hook does nothing and nothing in the game subscribes its scene-loaded handler
// (the library-model authority switches it off in "Match"); `Activate` subscribes it for tests, benchmarks and
// exports. Once active, each "Match" load runs 40 passes 0.15 s of real time apart.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Material;
class Texture2D;
}  // namespace engine

namespace Zor::Presentation {

class QamModernVisualOverhaul : public engine::Behaviour {
  ZOR_COMPONENT(QamModernVisualOverhaul)
 public:
  static constexpr std::string_view RootName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr std::string_view DetailRootName = "QAM_MODERN_DETAIL";
  static constexpr std::string_view ExternalPrefix = "QAM_EXT_";
  static constexpr int Passes = 40;
  static constexpr double PassIntervalSeconds = 0.15;

  /// The shared materials and textures, made once per run together.
  struct Palette {
    std::shared_ptr<engine::Material> concrete, roof, glass, metal, wood, rock, foliage, stripe;
    std::shared_ptr<engine::Texture2D> asphaltTex, concreteTex, rockTex, foliageTex;
  };

  /// Start-up hook (after the first scene): empty, the layer is dormant.
  static void Bootstrap();
  /// Creates the persistent instance "QAM_ModernVisualOverhaul" unless one exists and subscribes its scene-loaded
  /// handler. Nothing in the game calls it.
  static QamModernVisualOverhaul* Activate();
  static QamModernVisualOverhaul* Instance();

  /// Fog, three-colour ambient light and the sun (the first directional light, else "QAM_ProductionSun").
  static void ApplyLighting();
  /// Every renderer under `root` but external visuals and the detail root: material by keyword, shadows on.
  static void ApplyMaterials(engine::GameObject* root);
  /// The material a renderer on an object of this name gets (null: none by keyword); `untouched` for terrain and
  /// road pieces, which keep everything.
  static std::shared_ptr<engine::Material> MaterialFor(std::string_view objectName, bool& untouched);
  /// Creates the four textures and eight materials once; the palette.
  static const Palette& EnsureMaterials();
  /// A size x size RGB24 texture of two-octave Perlin noise between `a` and `b`, mipmapped and repeating.
  static std::shared_ptr<engine::Texture2D> NoiseTexture(std::string_view name, const engine::Color& a,
                                                         const engine::Color& b, int size, float freq, int seed);
  /// A never-saved lit material; metallic and smoothness only where the shader declares them.
  static std::shared_ptr<engine::Material> Make(std::string_view name, const engine::Color& color,
                                                const std::shared_ptr<engine::Texture2D>& tex, float metallic,
                                                float smooth, const engine::Vector2& tile);
  /// "QAM_MODERN_DETAIL" under `root` with the road markings and street furniture.
  static void Decorate(engine::Transform* root);
  static void AddRoadMarkings(engine::Transform* parent);
  static void AddStreetFurniture(engine::Transform* parent);
  /// A facade base, windows and a door around every "BUILDING_" object under `root`.
  static void AddBuildingFacades(engine::Transform* root, engine::Transform* parent);
  /// Window floors of a building `height` metres tall: height / 2.2 rounded half to even, clamped to 2..4.
  static int FacadeFloors(float height);
  /// 34 seeded crates within 76 m of the centre.
  static void AddCombatProps(engine::Transform* parent);
  static engine::GameObject* CreateBox(engine::Transform* parent, std::string_view name, const engine::Vector3& pos,
                                       const engine::Vector3& scale, const engine::Quaternion& rot,
                                       const std::shared_ptr<engine::Material>& mat, bool collider);
  static float Height(float x, float z);
  /// The object or an ancestor is named with the prefix "QAM_EXT_".
  static bool IsExternal3DVisual(const engine::Transform* t);
  /// The object or an ancestor is named exactly "QAM_MODERN_DETAIL".
  static bool IsModernDetail(const engine::Transform* t);

  void OnDestroy() override;

  bool decorated = false;
  ZOR_FIELDS(decorated)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void Pass();
};

}  // namespace Zor::Presentation
