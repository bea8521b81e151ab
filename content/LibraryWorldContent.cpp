/*
 * Builds the match's library models, set dressing and sky from tinted primitives and registers
 * them by path. For the library models, registration walks the authority's table, sorts each path
 * into a kind by the words in it, and stores a builder holding the name, kind and height. When
 * run, a builder creates a fresh root and hangs coloured parts under it. The set dressing works
 * the same way, but with sizes written out here instead of taken from the table.
 */
#include "content/LibraryWorldContent.h"

#include <memory>
#include <string>

#include "content/LootContent.h"
#include "content/ModelParts.h"
#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "presentation/environment/QamAuthoredEnvironmentRuntime.h"
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"

namespace Zor::Content {

namespace {

using engine::PrimitiveType;
using engine::Vector3;

/// A lit material of one colour, shared by the parts of one model.
std::shared_ptr<engine::Material> Tint(const char* name, const engine::Color& colour) {
  // Each call makes a new material, so parts share one only when the caller keeps the result and
  // passes it on.
  auto material = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kStandardLit), name);
  material->SetColor(colour);
  return material;
}

// Adds one primitive under the root and swaps in the given material. The position is the part's
// centre. A cube's or sphere's y scale is its full height, but a cylinder's is half of it, which
// is why cylinders below repeat the same figure for centre and scale when they stand on the
// ground.
engine::GameObject* Part(engine::GameObject* root, const char* name, PrimitiveType shape, const Vector3& position,
                         const Vector3& scale, const std::shared_ptr<engine::Material>& material) {
  engine::GameObject* part = AddPart(root, name, shape, position, scale);
  if (auto* renderer = part->GetComponent<engine::MeshRenderer>()) renderer->SetSharedMaterial(material);
  return part;
}

/// What a library model's stand-in looks like; each stands on its origin at the height the authority fits it to.
enum class Kind { Building, Tower, Barrier, Barrel, Boulder, QuiverTree, DeadTrunk, Tank, Helicopter, Airplane };

// Part heights are fractions of h, chosen so that the topmost part ends at h for every kind.
// Footprints are mostly fixed in metres; only the boulder and the tree's crown also widen with h.
engine::GameObject* BuildLibraryModel(const std::string& name, Kind kind, float h) {
  engine::GameObject* root = engine::GameObject::Create(name);
  // There is no default case: a kind added to the enum without a case here would yield an empty
  // root.
  switch (kind) {
    case Kind::Building: {
      auto wall = Tint("LibraryBuilding", {0.55f, 0.5f, 0.44f, 1.0f});
      // With h = 10 the body is centred at 4.5 and 9 high, filling 0 to 9, and the roof fills 9 to
      // 10.
      Part(root, "Body", PrimitiveType::Cube, {0, h * 0.45f, 0}, {9.0f, h * 0.9f, 7.0f}, wall);
      Part(root, "Roof", PrimitiveType::Cube, {0, h * 0.95f, 0}, {9.4f, h * 0.1f, 7.4f},
           Tint("LibraryRoof", {0.3f, 0.2f, 0.15f, 1.0f}));
      break;
    }
    case Kind::Tower: {
      auto steel = Tint("LibraryTower", {0.45f, 0.47f, 0.5f, 1.0f});
      Part(root, "Column", PrimitiveType::Cylinder, {0, h * 0.3f, 0}, {0.8f, h * 0.3f, 0.8f}, steel);
      // With h = 10 the column reaches 6, and the tank, centred at 8 with a half-height of 2,
      // fills 6 to 10.
      Part(root, "Tank", PrimitiveType::Cylinder, {0, h * 0.8f, 0}, {4.0f, h * 0.2f, 4.0f}, steel);
      break;
    }
    case Kind::Barrier:
      Part(root, "Block", PrimitiveType::Cube, {0, h * 0.5f, 0}, {2.4f, h, 0.6f},
           Tint("LibraryConcrete", {0.62f, 0.6f, 0.56f, 1.0f}));
      break;
    case Kind::Barrel:
      Part(root, "Drum", PrimitiveType::Cylinder, {0, h * 0.5f, 0}, {0.6f, h * 0.5f, 0.6f},
           Tint("LibraryBarrel", {0.5f, 0.16f, 0.1f, 1.0f}));
      break;
    case Kind::Boulder:
      Part(root, "Stone", PrimitiveType::Sphere, {0, h * 0.5f, 0}, {h * 1.3f, h, h * 1.1f},
           Tint("LibraryRock", {0.4f, 0.37f, 0.33f, 1.0f}));
      break;
    case Kind::QuiverTree: {
      Part(root, "Trunk", PrimitiveType::Cylinder, {0, h * 0.3f, 0}, {0.7f, h * 0.3f, 0.7f},
           Tint("LibraryBark", {0.42f, 0.34f, 0.24f, 1.0f}));
      // The crown spans 0.6h to h, starting where the trunk ends.
      Part(root, "Crown", PrimitiveType::Sphere, {0, h * 0.8f, 0}, {h * 0.6f, h * 0.4f, h * 0.6f},
           Tint("LibraryLeaves", {0.3f, 0.4f, 0.2f, 1.0f}));
      break;
    }
    case Kind::DeadTrunk:
      Part(root, "Trunk", PrimitiveType::Cylinder, {0, h * 0.5f, 0}, {0.6f, h * 0.5f, 0.6f},
           Tint("LibraryDeadWood", {0.32f, 0.27f, 0.22f, 1.0f}));
      break;
    case Kind::Tank: {
      auto olive = Tint("LibraryOlive", {0.3f, 0.33f, 0.2f, 1.0f});
      Part(root, "Hull", PrimitiveType::Cube, {0, h * 0.3f, 0}, {3.2f, h * 0.6f, 6.0f}, olive);
      Part(root, "Turret", PrimitiveType::Cube, {0, h * 0.8f, -0.3f}, {2.2f, h * 0.4f, 2.6f}, olive);
      break;
    }
    case Kind::Helicopter: {
      auto grey = Tint("LibraryHelicopter", {0.28f, 0.3f, 0.3f, 1.0f});
      Part(root, "Fuselage", PrimitiveType::Cube, {0, h * 0.35f, 0}, {2.4f, h * 0.6f, 8.0f}, grey);
      // The rotor is a thin slab from 0.94h to h, so it, not the fuselage, sets the model's
      // height.
      Part(root, "Rotor", PrimitiveType::Cube, {0, h * 0.97f, 0}, {11.0f, h * 0.06f, 0.5f}, grey);
      break;
    }
    case Kind::Airplane: {
      auto green = Tint("LibraryAirplane", {0.35f, 0.4f, 0.3f, 1.0f});
      Part(root, "Fuselage", PrimitiveType::Cube, {0, h * 0.35f, 0}, {2.6f, h * 0.5f, 13.0f}, green);
      Part(root, "Wings", PrimitiveType::Cube, {0, h * 0.95f, 1.5f}, {18.0f, h * 0.1f, 2.4f}, green);
      break;
    }
  }
  return root;
}

// The first match wins and matching is case-sensitive over the whole path, folders included. A
// path that matches nothing becomes an airplane, so a new kind of model in the table needs its own
// test here.
Kind KindOf(std::string_view path) {
  // Tested before the folder check, so that a water tower kept under "/Buildings/" still becomes a
  // tower.
  if (path.find("water-tower") != std::string_view::npos) return Kind::Tower;
  if (path.find("/Buildings/") != std::string_view::npos) return Kind::Building;
  if (path.find("road_barrier") != std::string_view::npos) return Kind::Barrier;
  if (path.find("barrel") != std::string_view::npos) return Kind::Barrel;
  if (path.find("boulder") != std::string_view::npos) return Kind::Boulder;
  if (path.find("quiver_tree") != std::string_view::npos) return Kind::QuiverTree;
  if (path.find("dead_tree") != std::string_view::npos) return Kind::DeadTrunk;
  if (path.find("tank") != std::string_view::npos) return Kind::Tank;
  if (path.find("helicopter") != std::string_view::npos) return Kind::Helicopter;
  return Kind::Airplane;
}

/// A house: walls and a pitched-looking roof block, 6 m high, standing on its origin.
engine::GameObject* BuildHouse(const char* name, const Vector3& size) {
  engine::GameObject* root = engine::GameObject::Create(name);
  // size.y is the total height: for 6, the walls fill 0 to 4.8 and the roof 4.8 to 6. The roof
  // overhangs the walls by 0.3 on each side.
  Part(root, "Walls", PrimitiveType::Cube, {0, size.y * 0.4f, 0}, {size.x, size.y * 0.8f, size.z},
       Tint("SetDressingPlaster", {0.7f, 0.64f, 0.55f, 1.0f}));
  Part(root, "Roof", PrimitiveType::Cube, {0, size.y * 0.9f, 0}, {size.x + 0.6f, size.y * 0.2f, size.z + 0.6f},
       Tint("SetDressingTiles", {0.45f, 0.2f, 0.14f, 1.0f}));
  return root;
}

engine::GameObject* BuildVillage() {
  engine::GameObject* root = engine::GameObject::Create("VillageLarge");
  auto plaster = Tint("SetDressingPlaster", {0.7f, 0.64f, 0.55f, 1.0f});
  const Vector3 spots[] = {{-9, 0, 0}, {0, 0, 3}, {9, 0, 0}, {-5, 0, 10}, {5, 0, 10}};
  for (const Vector3& spot : spots) {
    // The spots give only x and z; the height of 2.5 is half the 5 m cube, which puts each house
    // on the ground.
    Part(root, "House", PrimitiveType::Cube, {spot.x, 2.5f, spot.z}, {6.0f, 5.0f, 5.0f}, plaster);
  }
  return root;
}

engine::GameObject* BuildVehicle(const char* name, const Vector3& body, const engine::Color& colour) {
  engine::GameObject* root = engine::GameObject::Create(name);
  auto paint = Tint(name, colour);
  // The body takes the lower 70% of the height and the top the rest. For a height of 1.8 they meet
  // at 1.26, and the top, half as long as the body, sits a tenth of the length towards negative z.
  Part(root, "Body", PrimitiveType::Cube, {0, body.y * 0.35f, 0}, {body.x, body.y * 0.7f, body.z}, paint);
  Part(root, "Top", PrimitiveType::Cube, {0, body.y * 0.85f, -body.z * 0.1f},
       {body.x * 0.8f, body.y * 0.3f, body.z * 0.5f}, paint);
  return root;
}

engine::GameObject* BuildFence() {
  engine::GameObject* root = engine::GameObject::Create("Chainlink");
  auto wire = Tint("SetDressingWire", {0.55f, 0.57f, 0.58f, 1.0f});
  Part(root, "Mesh", PrimitiveType::Cube, {0, 1.0f, 0}, {4.0f, 2.0f, 0.05f}, wire);
  // The post stands at the panel's left edge, x = -2, and reaches 2.1 m, just above the 2 m mesh.
  Part(root, "Post", PrimitiveType::Cylinder, {-2.0f, 1.05f, 0}, {0.08f, 1.05f, 0.08f}, wire);
  return root;
}

}  // namespace

void RegisterLibraryWorldContent() {
  const std::string skyPath(Presentation::QamAuthoredEnvironmentRuntime::SkyPath);
  engine::Resources::RegisterAsset(skyPath, [] {
    auto sky = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kSkyboxPanoramic),
                                                  "IndustrialSunsetSky");
    // The tint is set only if the shader offers that property.
    if (sky->HasProperty("_Tint")) sky->SetColor("_Tint", engine::Color(0.62f, 0.5f, 0.42f, 0.5f));
    return sky;
  });

  for (const auto& item : Presentation::QamLibraryOnlyWorldRuntime::Items) {
    const std::string path(item.Path);
    if (path == kWorldLootCratePath) continue;  // the loot content's crate
    // Keeps what follows the last slash. Without a slash, npos + 1 wraps to 0 and the whole path
    // becomes the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const Kind kind = KindOf(path);
    const float height = item.Height;
    // Captured by value, because these locals are gone once the loop moves on while the builder
    // may run later.
    engine::Resources::RegisterTemplate(path, [name, kind, height] { return BuildLibraryModel(name, kind, height); });
  }

  engine::Resources::RegisterTemplate("QAM/SetDressing/House1", [] { return BuildHouse("House1", {8, 6, 7}); });
  engine::Resources::RegisterTemplate("QAM/SetDressing/House2", [] { return BuildHouse("House2", {7, 5.5f, 9}); });
  engine::Resources::RegisterTemplate("QAM/SetDressing/VillageLarge", [] { return BuildVillage(); });
  engine::Resources::RegisterTemplate("QAM/SetDressing/CitySUV", [] {
    return BuildVehicle("CitySUV", {2.0f, 1.8f, 4.8f}, {0.2f, 0.25f, 0.35f, 1.0f});
  });
  engine::Resources::RegisterTemplate("QAM/SetDressing/T12Tank", [] {
    return BuildVehicle("T12Tank", {3.4f, 2.6f, 6.6f}, {0.3f, 0.33f, 0.2f, 1.0f});
  });
  engine::Resources::RegisterTemplate("QAM/SetDressing/AttackHelicopter", [] {
    return BuildVehicle("AttackHelicopter", {2.4f, 4.0f, 12.0f}, {0.28f, 0.3f, 0.3f, 1.0f});
  });
  engine::Resources::RegisterTemplate("QAM/SetDressing/Chainlink", [] { return BuildFence(); });
}

}  // namespace Zor::Content
