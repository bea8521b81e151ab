/*
 * Builds a preview soldier from coloured primitives and computes two pictures point by point, out
 * of code rather than from model or image files. Registering hands the resource registry one
 * function per path. The soldier's function creates a root with a collider and hangs each part
 * under it through one helper that also colours it. The pictures are functions from a (u, v) point
 * to a colour, passed to PaintTexture with a size; they keep no state, so a colour depends on its
 * point alone.
 */
#include "content/LobbyPreviewContent.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/ModelParts.h"
#include "content/TexturePainter.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace Zor::Content {
namespace {

void Paint(engine::GameObject* part, const engine::Color& color) {
  if (auto* renderer = part->GetComponent<engine::MeshRenderer>()) renderer->material()->SetColor(color);
}

engine::GameObject* Part(engine::GameObject* root, const char* name, engine::PrimitiveType shape,
                         const engine::Vector3& position, const engine::Vector3& scale, const engine::Color& color) {
  engine::GameObject* part = AddPart(root, name, shape, position, scale);
  Paint(part, color);
  return part;
}

using Pixel = engine::Color;
const Pixel kClear(0.0f, 0.0f, 0.0f, 0.0f);

// A canopy in orange and sand panels over rigging lines down to a small jumper, on transparent ground.
Pixel Parachute(float u, float v) {
  const float x = u * 2.0f - 1.0f;
  // Canopy coordinates: x runs from -1 to 1 across the picture, and dy is 0 at v 0.55 and 1 at v
  // 0.95.
  const float dy = (v - 0.55f) / 0.4f;
  // A disc of radius 0.9, cut off below by a curve that drops towards the sides: at x 0 it spans v
  // 0.65 to 0.91, while at x 0.85 it starts near v 0.61. It is tested first, so it covers the
  // lines where they overlap.
  if (dy >= 0.0f && x * x + dy * dy < 0.81f && dy > 0.25f - 0.15f * x * x) {
    // x stays within -0.9 to 0.9 here, so the panels number 0 to 6 and both outermost ones are
    // orange. x 0 gives 3.5, panel 3, which is sand.
    const int panel = static_cast<int>((x + 1.0f) * 3.5f);
    return panel % 2 == 0 ? Pixel(0.93f, 0.45f, 0.12f, 1.0f) : Pixel(0.86f, 0.78f, 0.6f, 1.0f);
  }
  // The jumper: a dark body under the lines' meeting point.
  if (std::abs(x) < 0.05f && v > 0.12f && v < 0.26f) return Pixel(0.1f, 0.12f, 0.1f, 1.0f);
  // Lines from the canopy's rim (x = -0.85 and 0.85 at v 0.62) to the jumper (x 0 at v 0.26).
  if (v > 0.26f && v < 0.62f) {
    // t is 0 at the jumper and 1 at the rim, so the lines spread evenly: at v 0.44, t is 0.5 and
    // the outer lines stand at x -0.425 and 0.425.
    const float t = (v - 0.26f) / 0.36f;
    for (float rim : {-0.85f, -0.4f, 0.4f, 0.85f}) {
      if (std::abs(x - rim * t) < 0.012f) return Pixel(0.2f, 0.2f, 0.2f, 1.0f);
    }
  }
  return kClear;
}

struct Bar {
  float x0, x1, y0, y1;
};

// Each weapon as a few bars in cell space (0..1, y up): receiver, barrel, stock, grip, magazine, optics.
const std::vector<Bar> kWeapons[kWeaponAtlasCells] = {
    // assault rifle
    {{0.18f, 0.62f, 0.48f, 0.58f}, {0.62f, 0.9f, 0.52f, 0.55f}, {0.05f, 0.2f, 0.44f, 0.56f}, {0.4f, 0.47f, 0.34f, 0.48f},
     {0.5f, 0.57f, 0.3f, 0.48f}},
    // light machine gun: long, heavy, a drum under it
    {{0.15f, 0.66f, 0.46f, 0.6f}, {0.66f, 0.95f, 0.51f, 0.56f}, {0.03f, 0.17f, 0.42f, 0.57f}, {0.36f, 0.43f, 0.32f, 0.46f},
     {0.46f, 0.62f, 0.27f, 0.46f}},
    // marksman rifle: long barrel, optic
    {{0.2f, 0.6f, 0.48f, 0.57f}, {0.6f, 0.94f, 0.515f, 0.545f}, {0.05f, 0.22f, 0.45f, 0.56f}, {0.4f, 0.46f, 0.35f, 0.48f},
     {0.5f, 0.56f, 0.36f, 0.48f}, {0.34f, 0.56f, 0.6f, 0.65f}},
    // submachine gun: short, a long magazine
    {{0.3f, 0.62f, 0.47f, 0.58f}, {0.62f, 0.74f, 0.51f, 0.55f}, {0.2f, 0.31f, 0.5f, 0.56f}, {0.42f, 0.48f, 0.34f, 0.47f},
     {0.52f, 0.57f, 0.26f, 0.47f}},
    // sniper rifle: longest barrel, big optic
    {{0.18f, 0.55f, 0.48f, 0.56f}, {0.55f, 0.98f, 0.515f, 0.54f}, {0.02f, 0.2f, 0.44f, 0.56f}, {0.36f, 0.42f, 0.35f, 0.48f},
     {0.28f, 0.52f, 0.6f, 0.67f}},
};

Pixel WeaponAtlas(float u, float v) {
  // The clamp matters at the right edge: u 1 would give cell 5, past the end of the table, and is
  // kept in cell 4. Inside, u 0.5 gives 2.5, so cell 2 and cu 0.5; at v 0.55 that falls in the
  // marksman rifle's first bar and is painted.
  const int cell = std::clamp(static_cast<int>(u * kWeaponAtlasCells), 0, kWeaponAtlasCells - 1);
  const float cu = u * kWeaponAtlasCells - static_cast<float>(cell);
  for (const Bar& bar : kWeapons[cell]) {
    if (cu >= bar.x0 && cu <= bar.x1 && v >= bar.y0 && v <= bar.y1) return Pixel(0.16f, 0.17f, 0.18f, 1.0f);
  }
  return kClear;
}

}  // namespace

engine::GameObject* BuildJackalOperator() {
  using P = engine::PrimitiveType;
  const engine::Color fatigue(0.36f, 0.34f, 0.27f, 1.0f);
  const engine::Color plate(0.2f, 0.22f, 0.2f, 1.0f);
  const engine::Color leather(0.14f, 0.11f, 0.09f, 1.0f);
  const engine::Color skin(0.72f, 0.55f, 0.42f, 1.0f);
  const engine::Color steel(0.1f, 0.1f, 0.11f, 1.0f);
  const engine::Color visor(0.85f, 0.55f, 0.2f, 1.0f);

  engine::GameObject* root = engine::GameObject::Create("JackalOperator");
  auto collider = root->AddComponent<engine::CapsuleCollider>();
  collider->SetRadius(0.3f);
  collider->SetHeight(kJackalOperatorHeight);
  collider->SetCenter({0.0f, kJackalOperatorHeight * 0.5f, 0.0f});

  // The boots set the lowest point, 0.06 - 0.06 = 0, and the helmet the highest, 1.69 + 0.11 =
  // 1.8. Moving or scaling either breaks the match with kJackalOperatorHeight, which the collider
  // uses.
  Part(root, "Boots", P::Cube, {0.0f, 0.06f, 0.03f}, {0.42f, 0.12f, 0.3f}, leather);
  Part(root, "Legs", P::Cube, {0.0f, 0.5f, 0.0f}, {0.38f, 0.76f, 0.24f}, fatigue);
  Part(root, "Pelvis", P::Cube, {0.0f, 0.92f, 0.0f}, {0.4f, 0.14f, 0.26f}, leather);
  Part(root, "Torso", P::Cube, {0.0f, 1.22f, 0.0f}, {0.46f, 0.46f, 0.26f}, fatigue);
  Part(root, "Vest", P::Cube, {0.0f, 1.24f, 0.02f}, {0.5f, 0.4f, 0.3f}, plate);
  Part(root, "Arm_L", P::Capsule, {-0.31f, 1.14f, 0.0f}, {0.12f, 0.32f, 0.12f}, fatigue);
  Part(root, "Arm_R", P::Capsule, {0.31f, 1.14f, 0.04f}, {0.12f, 0.32f, 0.12f}, fatigue);
  Part(root, "Head", P::Sphere, {0.0f, 1.6f, 0.0f}, {0.22f, 0.24f, 0.22f}, skin);
  Part(root, "Helmet", P::Sphere, {0.0f, 1.69f, -0.01f}, {0.26f, 0.22f, 0.27f}, plate);
  Part(root, "Visor", P::Cube, {0.0f, 1.62f, 0.11f}, {0.18f, 0.05f, 0.04f}, visor);
  Part(root, "Rifle", P::Cube, {0.12f, 1.1f, 0.24f}, {0.07f, 0.1f, 0.7f}, steel);
  return root;
}

void RegisterLobbyPreviewContent() {
  engine::Resources::RegisterTemplate(std::string(kJackalOperatorPath), [] { return BuildJackalOperator(); });
  engine::Resources::RegisterAsset(std::string(kParachutePicturePath), [] {
    return PaintTexture(kParachutePictureSize, kParachutePictureSize, "qam_parachute", Parachute);
  });
  engine::Resources::RegisterAsset(std::string(kWeaponAtlasPath), [] {
    // The strip is 5 * 128 = 640 by 128 pixels; WeaponAtlas splits u by the same cell count, which
    // keeps the cells square.
    return PaintTexture(kWeaponAtlasCell * kWeaponAtlasCells, kWeaponAtlasCell, "qam_weapons_5_atlas", WeaponAtlas);
  });
}

}  // namespace Zor::Content
