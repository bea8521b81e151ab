/*
 * Builds the production models out of primitive boxes and cylinders and registers a builder for
 * each under the path that QamProductionVisualController names. Characters come from a bone table
 * walked in order, weapons from one function scaled by length, and the plane from fixed parts.
 * Each model gets a single tinted material shared by all its renderers. The tables and the code
 * that reads them depend on each other: bone parents must come before their children, and the tint
 * count must match the range of character indices.
 */
#include "content/ProductionModelContent.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/ModelParts.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "presentation/environment/QamProductionVisualController.h"

namespace Zor::Content {

namespace {

using engine::PrimitiveType;
using engine::Vector3;
using Paths = Presentation::QamProductionVisualController;

// Makes a new material on every call, so two models never share a tint object even when their
// colours are equal. Sharing within a model is up to the caller.
std::shared_ptr<engine::Material> TintMaterial(const std::string& name, const engine::Color& colour) {
  std::shared_ptr<engine::Shader> shader = engine::Shader::Find(engine::Shader::kStandardLit);
  auto material = std::make_shared<engine::Material>(shader, name);
  material->SetColor(colour);
  return material;
}

// Every renderer under `root` draws with `material` (one shared material per model).
void Paint(engine::GameObject* root, const std::shared_ptr<engine::Material>& material) {
  // The true argument includes inactive objects, so a hidden part is painted too.
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) r->SetSharedMaterial(material);
}

// One bone of the rig: its parent (an index into the table, -1 for the model root), its offset from the parent, and
// the box drawn for it in the bone's space.
struct BoneSpec {
  const char* name;
  // Has to be smaller than the bone's own index, because the parent is fetched from the bones
  // already built. LeftToes, at index 20, names 16, which is LeftFoot. Inserting a row shifts
  // every later index and the parents that refer to it.
  int parent;
  // Offsets add up along the chain. The head bone sits at 1.0 + 0.1 + 0.15 + 0.13 + 0.12 + 0.08 =
  // 1.58 m, and its box, centred 0.11 higher and 0.22 tall, ends at 1.8 m.
  Vector3 offset;
  Vector3 boxCentre;
  // A zero x means that the bone gets no box. The toes use this: they exist for the skeleton but
  // draw nothing.
  Vector3 boxSize;
};

// Hips at 1 m; the head's top at 1.8 m and the soles at 0; arms out to the sides.
constexpr std::array<BoneSpec, 22> kBones = {{
    {"Hips", -1, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.34f, 0.16f, 0.2f}},
    {"Spine", 0, {0.0f, 0.1f, 0.0f}, {0.0f, 0.07f, 0.0f}, {0.3f, 0.14f, 0.18f}},
    {"Chest", 1, {0.0f, 0.15f, 0.0f}, {0.0f, 0.07f, 0.0f}, {0.36f, 0.14f, 0.22f}},
    {"UpperChest", 2, {0.0f, 0.13f, 0.0f}, {0.0f, 0.06f, 0.0f}, {0.4f, 0.12f, 0.22f}},
    {"Neck", 3, {0.0f, 0.12f, 0.0f}, {0.0f, 0.04f, 0.0f}, {0.1f, 0.08f, 0.1f}},
    {"Head", 4, {0.0f, 0.08f, 0.0f}, {0.0f, 0.11f, 0.02f}, {0.2f, 0.22f, 0.22f}},
    {"LeftShoulder", 3, {-0.08f, 0.06f, 0.0f}, {-0.05f, 0.0f, 0.0f}, {0.1f, 0.08f, 0.1f}},
    {"LeftUpperArm", 6, {-0.1f, 0.0f, 0.0f}, {-0.14f, 0.0f, 0.0f}, {0.28f, 0.09f, 0.09f}},
    {"LeftLowerArm", 7, {-0.28f, 0.0f, 0.0f}, {-0.125f, 0.0f, 0.0f}, {0.25f, 0.08f, 0.08f}},
    {"LeftHand", 8, {-0.25f, 0.0f, 0.0f}, {-0.05f, 0.0f, 0.0f}, {0.1f, 0.04f, 0.08f}},
    {"RightShoulder", 3, {0.08f, 0.06f, 0.0f}, {0.05f, 0.0f, 0.0f}, {0.1f, 0.08f, 0.1f}},
    {"RightUpperArm", 10, {0.1f, 0.0f, 0.0f}, {0.14f, 0.0f, 0.0f}, {0.28f, 0.09f, 0.09f}},
    {"RightLowerArm", 11, {0.28f, 0.0f, 0.0f}, {0.125f, 0.0f, 0.0f}, {0.25f, 0.08f, 0.08f}},
    {"RightHand", 12, {0.25f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.0f}, {0.1f, 0.04f, 0.08f}},
    {"LeftUpperLeg", 0, {-0.1f, -0.05f, 0.0f}, {0.0f, -0.225f, 0.0f}, {0.14f, 0.45f, 0.14f}},
    {"LeftLowerLeg", 14, {0.0f, -0.45f, 0.0f}, {0.0f, -0.21f, 0.0f}, {0.11f, 0.42f, 0.11f}},
    {"LeftFoot", 15, {0.0f, -0.42f, 0.0f}, {0.0f, -0.04f, 0.06f}, {0.1f, 0.08f, 0.24f}},
    {"RightUpperLeg", 0, {0.1f, -0.05f, 0.0f}, {0.0f, -0.225f, 0.0f}, {0.14f, 0.45f, 0.14f}},
    {"RightLowerLeg", 17, {0.0f, -0.45f, 0.0f}, {0.0f, -0.21f, 0.0f}, {0.11f, 0.42f, 0.11f}},
    {"RightFoot", 18, {0.0f, -0.42f, 0.0f}, {0.0f, -0.04f, 0.06f}, {0.1f, 0.08f, 0.24f}},
    {"LeftToes", 16, {0.0f, -0.06f, 0.14f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {"RightToes", 19, {0.0f, -0.06f, 0.14f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
}};

// Read with the clamped character index minus one, so the number of entries must stay in step with
// the clamp's upper limit of 6.
constexpr std::array<engine::Color, 6> kCharacterTints = {{
    {0.36f, 0.42f, 0.27f, 1.0f},  // olive
    {0.55f, 0.47f, 0.33f, 1.0f},  // desert tan
    {0.22f, 0.29f, 0.42f, 1.0f},  // navy
    {0.35f, 0.35f, 0.37f, 1.0f},  // urban grey
    {0.48f, 0.24f, 0.2f, 1.0f},   // rust
    {0.16f, 0.17f, 0.18f, 1.0f},  // charcoal
}};

// A weapon model of `length` m along +z, its grip at the origin.
engine::GameObject* BuildWeapon(const char* name, float length, const engine::Color& colour) {
  engine::GameObject* root = engine::GameObject::Create(name);
  // Receiver, barrel and stock take 40, 35 and 25 percent of the length and touch end to end. For
  // 0.85 m the receiver is 0.34 m and spans z -0.12 to 0.22, the barrel runs on to 0.5175 and the
  // stock back to -0.3325, which is 0.85 m in all.
  const float receiver = length * 0.4f;
  AddPart(root, "Receiver", PrimitiveType::Cube, {0.0f, 0.04f, 0.05f}, {0.06f, 0.1f, receiver});
  AddPart(root, "Barrel", PrimitiveType::Cube, {0.0f, 0.06f, 0.05f + receiver * 0.5f + length * 0.175f},
          {0.03f, 0.03f, length * 0.35f});
  AddPart(root, "Stock", PrimitiveType::Cube, {0.0f, 0.02f, 0.05f - receiver * 0.5f - length * 0.125f},
          {0.05f, 0.09f, length * 0.25f});
  // Magazine and grip have fixed sizes and stay within the receiver's z range even on the shortest
  // model, where it spans -0.07 to 0.17, so they never add to the length.
  AddPart(root, "Magazine", PrimitiveType::Cube, {0.0f, -0.06f, 0.09f}, {0.04f, 0.12f, 0.06f});
  AddPart(root, "Grip", PrimitiveType::Cube, {0.0f, -0.05f, -0.02f}, {0.04f, 0.1f, 0.04f});
  // Painting comes last, because it reaches only the parts that already exist.
  Paint(root, TintMaterial(std::string(name) + "_Material", colour));
  return root;
}

// The transport plane: fuselage along +z, wings, tailplane and fin; about 24 m long and 28 m across.
engine::GameObject* BuildPlane() {
  engine::GameObject* root = engine::GameObject::Create("qam_transport_plane");
  AddPart(root, "Fuselage", PrimitiveType::Cube, {0.0f, 0.0f, 0.0f}, {3.2f, 3.2f, 24.0f});
  AddPart(root, "Cockpit", PrimitiveType::Cube, {0.0f, 0.6f, 12.6f}, {2.4f, 1.6f, 1.4f});
  AddPart(root, "Wings", PrimitiveType::Cube, {0.0f, 1.2f, 1.5f}, {28.0f, 0.4f, 4.2f});
  AddPart(root, "Tailplane", PrimitiveType::Cube, {0.0f, 0.8f, -10.8f}, {9.0f, 0.3f, 2.4f});
  AddPart(root, "Fin", PrimitiveType::Cube, {0.0f, 3.2f, -10.8f}, {0.3f, 4.0f, 2.8f});
  // One engine per wing, mirrored in x. The quarter turn about x lays the cylinder's own y axis
  // along the direction of flight.
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -6.5f : 6.5f;
    AddPart(root, "Engine", PrimitiveType::Cylinder, {x, 0.5f, 3.2f}, {1.3f, 1.4f, 1.3f})
        ->transform()
        ->SetLocalRotation(engine::Quaternion::Euler(90.0f, 0.0f, 0.0f));
  }
  Paint(root, TintMaterial("qam_transport_plane_Material", {0.42f, 0.46f, 0.4f, 1.0f}));
  return root;
}

struct WeaponSpec {
  std::string_view path;
  const char* name;
  // The overall length in metres along z, from the end of the stock to the muzzle.
  float length;
};

constexpr std::array<WeaponSpec, 7> kWeapons = {{
    {Paths::RiflePath, "qam_assault_rifle", 0.85f},
    {Paths::ScarlPath, "qam_weapon_scarl", 0.9f},
    {Paths::Mp5Path, "qam_weapon_mp5", 0.66f},
    {Paths::M24Path, "qam_weapon_m24", 1.1f},
    {Paths::AwmPath, "qam_weapon_awm", 1.2f},
    {Paths::Ak74Path, "qam_weapon_ak74", 0.95f},
    {Paths::SmgPath, "qam_smg", 0.6f},
}};

}  // namespace

engine::GameObject* BuildProductionCharacter(int index) {
  // An index outside the range is pulled to the nearest end instead of failing: 0 builds character
  // 1 and 9 builds character 6. The object, material and avatar names all use the clamped number.
  const int tint = std::clamp(index, 1, 6);
  engine::GameObject* root = engine::GameObject::Create(fmt::format("qam_character_{:02}", tint));
  std::vector<engine::Transform*> bones;
  bones.reserve(kBones.size());
  auto material = TintMaterial(fmt::format("qam_character_{:02}_Material", tint), kCharacterTints[tint - 1]);
  for (const BoneSpec& spec : kBones) {
    engine::Transform* parent = spec.parent < 0 ? root->transform() : bones[static_cast<std::size_t>(spec.parent)];
    engine::GameObject* bone = engine::GameObject::Create(spec.name, parent);
    bone->transform()->SetLocalPosition(spec.offset);
    bones.push_back(bone->transform());
    // The skip comes after the push, so a bone without a box still takes its slot and the parent
    // indices of later rows stay right.
    if (spec.boxSize.x <= 0.0f) continue;
    engine::GameObject* box = AddPart(bone, "BoneBox", PrimitiveType::Cube, spec.boxCentre, spec.boxSize);
    // Sets the shared material, so that all the boxes of one character draw with the same object.
    box->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
  }
  engine::Animator* animator = root->AddComponent<engine::Animator>().get();
  animator->SetAvatar(engine::Avatar::CreateHumanoid(fmt::format("qam_character_{:02}_Avatar", tint)));
  return root;
}

void RegisterProductionModelContent() {
  for (int i = 1; i <= 6; ++i) {
    // The index is captured by value, since the loop variable is gone by the time the builder may
    // run.
    engine::Resources::RegisterTemplate(Paths::CharacterPath(i), [i] { return BuildProductionCharacter(i); });
  }
  for (const WeaponSpec& w : kWeapons) {
    // The spec is copied into the builder. Its name points to a string literal, so the copy stays
    // valid for the whole run.
    engine::Resources::RegisterTemplate(std::string(w.path), [w] {
      return BuildWeapon(w.name, w.length, {0.2f, 0.21f, 0.2f, 1.0f});
    });
  }
  engine::Resources::RegisterTemplate(std::string(Paths::PlanePath), [] { return BuildPlane(); });
}

}  // namespace Zor::Content
