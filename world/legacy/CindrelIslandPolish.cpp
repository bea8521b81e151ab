/*
 * Fills one generated root below the host with cubes and spheres whose places come from a fixed
 * table and index arithmetic, so the layout is repeatable. Build makes the shared materials first,
 * then passes the root through the sea, ridge, nature and sign steps, which read those fields as
 * they create pieces. Pieces go through Block or Sphere into the shared piece maker. The root's
 * presence is what marks a host as built.
 */
#include "world/legacy/CindrelIslandPolish.h"

#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::Color;
using engine::Mathf;
using engine::PrimitiveType;
using engine::Vector3;
using Source = LegacyBuild::ShaderSource;

constexpr std::string_view kRootName = "GeneratedIslandPolish";

float F(int v) { return static_cast<float>(v); }

// The position is that of the sign's group relative to the generated root; the yaw is in degrees
// and may be negative.
struct SignSpot {
  const char* name;
  Vector3 position;
  float yaw;
};

const std::array<SignSpot, 7> kSigns = {{
    {"OLD CROWN", {-76.0f, 1.7f, 18.0f}, 25.0f},
    {"COPPER PORT", {55.0f, 1.7f, -35.0f}, -20.0f},
    {"DRYFIELD", {82.0f, 1.7f, 76.0f}, 15.0f},
    {"WHITE QUARRY", {-104.0f, 1.7f, -63.0f}, 35.0f},
    {"REDLINE", {127.0f, 1.7f, -98.0f}, -25.0f},
    {"SALTWORKS", {-10.0f, 1.7f, 138.0f}, 10.0f},
    {"LANTERN COAST", {-130.0f, 1.7f, 86.0f}, 30.0f},
}};

}  // namespace

void CindrelIslandPolish::Build() {
  engine::GameObject* host = gameObject();
  // This check comes before the material assignments, so a repeated build also leaves the fields
  // pointing at the materials the standing pieces use.
  if (LegacyBuild::Child(host, kRootName)) return;
  engine::Transform* root = LegacyBuild::Empty(host->transform(), std::string(kRootName), Vector3::zero())->transform();

  sand = Mat(Color::white(), "World/qam_desert_ground_v3", {24.0f, 24.0f});
  rock = Mat({0.34f, 0.30f, 0.25f}, "World/rock_cliff_v2", {5.0f, 5.0f});
  green = Mat({0.24f, 0.31f, 0.20f}, "", {1.0f, 1.0f});
  water = Mat({0.16f, 0.38f, 0.48f}, "", {1.0f, 1.0f});
  roadSign = Mat(Color::white(), "World/qam_fortress_wall_v3", {1.0f, 1.0f});

  // The slab is 4 m thick around y = -2.2, which puts its top at -0.2; the sea's top is at -1.1 +
  // 0.2 = -0.9, 0.7 m lower.
  Block(root, "IslandBase", {0.0f, -2.2f, 10.0f}, {410.0f, 4.0f, 410.0f}, sand, true);
  BuildSea(root);
  BuildRidges(root);
  BuildNature(root);
  BuildSigns(root);
}

void CindrelIslandPolish::BuildSea(engine::Transform* root) {
  Block(root, "OceanNorth", {0.0f, -1.1f, 250.0f}, {620.0f, 0.4f, 170.0f}, water, false);
  Block(root, "OceanSouth", {0.0f, -1.1f, -240.0f}, {620.0f, 0.4f, 170.0f}, water, false);
  // East and west span z from -160 to 170, while north starts at 165 and south ends at -155, so
  // the strips overlap by 5 m at the corners and leave no gap.
  Block(root, "OceanEast", {250.0f, -1.1f, 5.0f}, {170.0f, 0.4f, 330.0f}, water, false);
  Block(root, "OceanWest", {-250.0f, -1.1f, 5.0f}, {170.0f, 0.4f, 330.0f}, water, false);
}

void CindrelIslandPolish::BuildRidges(engine::Transform* root) {
  for (int i = 0; i < 32; ++i) {
    // Remainders by 5, 3 and 4 set the three sizes; their joint cycle is 60, so no two of the 32
    // ridges have the same size. At i = 8 the angle is a quarter turn and the radius 185, which
    // puts the centre at (0, -0.6, 193) because the ring is shifted 8 m along z.
    const float radius = 185.0f + 5.0f * F(i % 4);
    const float angle = Mathf::PI * 2.0f * F(i) / 32.0f;
    Sphere(root, "TerrainRidge", {radius * Mathf::Cos(angle), -0.6f, radius * Mathf::Sin(angle) + 8.0f},
           {22.0f + 4.0f * F(i % 5), 4.0f + 2.0f * F(i % 3), 16.0f + 3.0f * F(i % 4)}, i % 3 == 0 ? rock : sand);
  }
}

void CindrelIslandPolish::BuildNature(engine::Transform* root) {
  for (int k = 0; k < 85; ++k) {
    // Spread takes the remainder of the product and subtracts the offset: k = 1 gives 47 - 175 =
    // -128 for x and 73 - 170 = -97 for z.
    const float x = LegacyBuild::Spread(47, k, 350, 175);
    const float z = LegacyBuild::Spread(73, k, 350, 170);
    // Both coordinates must be near the centre for a candidate to be dropped; one at x = 0, z =
    // 100 would stay.
    if (std::fabs(x) < 20.0f && std::fabs(z) < 20.0f) continue;
    if (k % 3 == 0) {
      Block(root, "TreeTrunk", {x, 1.5f, z}, {0.45f, 3.0f, 0.45f}, rock, true);
      // The crown spans y from 2.6 to 4.8, so it encloses the top 0.4 m of the 3 m trunk.
      Sphere(root, "TreeCrown", {x, 3.7f, z}, {2.7f, 2.2f, 2.7f}, green);
    } else {
      const float c = 0.8f + 0.3f * F(k % 5);
      Sphere(root, "WorldRock", {x, 0.6f, z}, {1.4f * c, c, c}, rock);
    }
  }
}

void CindrelIslandPolish::BuildSigns(engine::Transform* root) {
  for (const SignSpot& spot : kSigns) Sign(root, spot.name, spot.position, spot.yaw);
}

void CindrelIslandPolish::Sign(engine::Transform* root, std::string name, const Vector3& position, float yaw) {
  engine::Transform* sign = LegacyBuild::Empty(root, "Sign_" + name, position, yaw)->transform();
  Block(sign, "PostL", {-1.5f, -0.2f, 0.0f}, {0.18f, 2.7f, 0.18f}, rock, true);
  Block(sign, "PostR", {1.5f, -0.2f, 0.0f}, {0.18f, 2.7f, 0.18f}, rock, true);
  // The name is moved only here, after the group's name has been built from it; an earlier move
  // would leave this board with an unspecified name.
  Block(sign, std::move(name), {0.0f, 0.8f, 0.0f}, {4.2f, 1.25f, 0.2f}, roadSign, true);
}

engine::GameObject* CindrelIslandPolish::Sphere(engine::Transform* parent, std::string name, const Vector3& position,
                                                const Vector3& scale,
                                                const std::shared_ptr<engine::Material>& material) {
  return LegacyBuild::Piece(PrimitiveType::Sphere, parent, std::move(name), position, scale, Vector3::zero(), material,
                            true);
}

engine::GameObject* CindrelIslandPolish::Block(engine::Transform* parent, std::string name, const Vector3& position,
                                               const Vector3& scale, const std::shared_ptr<engine::Material>& material,
                                               bool collider) {
  return LegacyBuild::Piece(PrimitiveType::Cube, parent, std::move(name), position, scale, Vector3::zero(), material,
                            collider);
}

std::shared_ptr<engine::Material> CindrelIslandPolish::Mat(const Color& fallbackColor, std::string_view resourcePath,
                                                           const engine::Vector2& textureScale) {
  std::shared_ptr<engine::Shader> shader = LegacyBuild::FirstShader(
      {Source::Resource(LegacyBuild::kMobileSafeShaderPath), Source::Named(LegacyBuild::kMobileSafeShaderName),
       Source::Named(engine::Shader::kStandardLit), Source::Named(engine::Shader::kPipelineLit),
       Source::Named(engine::Shader::kSpriteDefault)});
  if (!shader) {
    engine::Log::Warning(
        "ZOR World: no compatible run-time shader was found for the island polish; the default primitive materials "
        "stay.");
    return nullptr;
  }
  auto material = LegacyBuild::NewMaterial(shader, fallbackColor);
  if (auto texture = LegacyBuild::LoadTexture(resourcePath)) {
    // Shaders differ in which of these names they give the main texture, so each one is tested
    // before it is set.
    for (std::string_view property : {std::string_view("_MainTex"), std::string_view("_BaseMap")}) {
      if (!material->HasProperty(property)) continue;
      material->SetTexture(property, texture);
      material->SetTextureScale(property, textureScale);
    }
  }
  return material;
}

}  // namespace Zor::World
