/*
 * Registers builders for the characters' combat animation controller, the starter item models and
 * the catalog that ties the items together. Models and catalog meet through the resource path:
 * ModelPath names a model when it is registered and again when the catalog looks it up. The models
 * must therefore be registered before the catalog is built, and RegisterCharacterContent sees to
 * that. AddModularBody stands apart and assembles a box figure with cosmetic anchors directly in
 * the scene.
 */
#include "content/CharacterContent.h"

#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/ModularCharacterCosmetics.h"
#include "presentation/characters/StarterCosmeticCatalog.h"

namespace Zor::Content {

namespace {

using Presentation::BodyRegionMask;
using Presentation::CosmeticSlot;

// The regions are bit flags, so one slot can cover several of them joined with |. A slot without a
// case of its own falls to None and leaves the body fully visible.
BodyRegionMask HiddenBy(CosmeticSlot slot) {
  switch (slot) {
    case CosmeticSlot::Head:
      return BodyRegionMask::Head | BodyRegionMask::Hair;
    case CosmeticSlot::Face:
      return BodyRegionMask::Head;
    case CosmeticSlot::Torso:
      return BodyRegionMask::Torso | BodyRegionMask::Arms;
    case CosmeticSlot::Legs:
      return BodyRegionMask::Legs;
    default:
      return BodyRegionMask::None;
  }
}

// Both the registration and the catalog go through here, so the two paths cannot drift apart; an
// id "cap" would give "QAM/Cosmetics/Models/cap".
std::string ModelPath(const std::string& id) { return std::string(kCosmeticModelPrefix) + id; }

void RegisterItemModel(const Presentation::StarterCosmeticCatalog::Item& item) {
  // The item is captured by copy, because the builder runs later, when the reference passed in may
  // be gone.
  engine::Resources::RegisterTemplate(ModelPath(item.Id), [item] {
    auto* root = engine::GameObject::Create(item.Id);
    root->transform()->SetLocalScale({0.3f, 0.3f, 0.3f});
    engine::MeshRenderer* renderer = engine::RenderPrimitives::AddRenderer(root, engine::PrimitiveType::Cube);
    if (renderer) renderer->material()->SetColor(item.Color);
    return root;
  });
}

}  // namespace

std::shared_ptr<engine::AnimatorController> BuildCombatController() {
  engine::AnimatorLayerDefinition base;
  base.name = "Base Layer";
  base.ikPass = true;
  // Held states loop; timed actions play once.
  base.states = {{"Locomotion", 1.0f, 1.0f, true}, {"AimLocomotion", 1.0f, 1.0f, true}, {"Crouch", 1.0f, 1.0f, true},
                 {"AimCrouch", 1.0f, 1.0f, true},  {"Prone", 1.2f, 1.0f, true},         {"JumpLoop", 0.6f, 1.0f, true},
                 {"JumpStart", 0.2f, 1.0f, false}, {"JumpLand", 0.28f, 1.0f, false},    {"Shoot", 0.2f, 1.0f, false},
                 {"Hit", 0.22f, 1.0f, false},      {"Throw", 0.42f, 1.0f, false},       {"Revived", 0.55f, 1.0f, false},
                 {"Reload", 1.65f, 1.0f, true},    {"Heal", 1.0f, 1.0f, true},          {"Driving", 1.0f, 1.0f, true},
                 {"Downed", 1.0f, 1.0f, true},     {"Death", 1.0f, 1.0f, false}};
  // Speed starts at 0. The states carry no transitions, so the controller stays in its first state
  // until a caller cross-fades to another.
  return std::make_shared<engine::AnimatorController>(
      "QAM_Character_Combat_Optimized", std::vector<engine::AnimatorLayerDefinition>{base},
      std::vector<engine::AnimatorControllerParameter>{engine::AnimatorControllerParameter::Float("Speed", 0.0f)});
}

// Builds a new catalog on each call, with the items in the order of the starter list.
std::shared_ptr<Presentation::CosmeticCatalog> BuildStarterCosmeticCatalog() {
  auto catalog = std::make_shared<Presentation::CosmeticCatalog>();
  catalog->SetName("StarterCosmeticCatalog");
  for (const auto& starter : Presentation::StarterCosmeticCatalog::Items()) {
    auto item = std::make_shared<Presentation::CosmeticItemDefinition>();
    item->SetName(starter.Id);
    item->itemId = starter.Id;
    item->slot = starter.Slot;
    item->hiddenBodyRegions = HiddenBy(starter.Slot);
    // Looks the model up by path, so the item models have to be registered by the time this runs.
    item->itemTemplate = engine::Resources::LoadTemplate(ModelPath(starter.Id));
    catalog->items.push_back(std::move(item));
  }
  return catalog;
}

Presentation::ModularCharacterCosmetics* AddModularBody(engine::Transform* parent) {
  // Matched by index with kCosmeticSlots: the names must keep the same order and be as many as
  // kCosmeticSlotCount, or anchors get wrong names or the loop reads past the end.
  static constexpr const char* kSlotNames[] = {"Head", "Face", "Torso", "Legs", "Backpack", "Parachute"};
  struct Region {
    BodyRegionMask mask;
    const char* name;
    engine::Vector3 position;
    engine::Vector3 size;
  };
  // Positions are box centres in metres above the feet. The head spans 1.58 to 1.82 and the hair
  // 1.81 to 1.87, so they overlap slightly and show no gap. The arms are one 0.78 wide bar through
  // the 0.42 wide torso, standing out 0.18 on each side.
  static const Region kRegions[] = {{BodyRegionMask::Head, "Head", {0.0f, 1.7f, 0.0f}, {0.22f, 0.24f, 0.24f}},
                                    {BodyRegionMask::Hair, "Hair", {0.0f, 1.84f, -0.02f}, {0.23f, 0.06f, 0.25f}},
                                    {BodyRegionMask::Torso, "Torso", {0.0f, 1.25f, 0.0f}, {0.42f, 0.56f, 0.24f}},
                                    {BodyRegionMask::Arms, "Arms", {0.0f, 1.3f, 0.0f}, {0.78f, 0.12f, 0.12f}},
                                    {BodyRegionMask::Legs, "Legs", {0.0f, 0.48f, 0.0f}, {0.34f, 0.9f, 0.2f}}};
  auto* body = engine::GameObject::Create("Body", parent);
  auto* cosmetics = body->AddComponent<Presentation::ModularCharacterCosmetics>().get();
  for (int i = 0; i < Presentation::kCosmeticSlotCount; ++i) {
    // Anchors get no offset, so they rest at the body's origin between the feet.
    auto* anchor = engine::GameObject::Create(std::string("Anchor_") + kSlotNames[i], body->transform());
    cosmetics->anchors.push_back({Presentation::kCosmeticSlots[i], anchor->transform()});
  }
  for (const Region& region : kRegions) {
    auto* part = engine::GameObject::Create(std::string("Region_") + region.name, body->transform());
    part->transform()->SetLocalPosition(region.position);
    part->transform()->SetLocalScale(region.size);
    engine::MeshRenderer* renderer = engine::RenderPrimitives::AddRenderer(part, engine::PrimitiveType::Cube);
    // The mask is stored beside its renderer, which lets the cosmetics find the boxes to hide for
    // an item's hidden regions.
    cosmetics->bodyRegions.push_back({region.mask, engine::Ref<engine::Renderer>(renderer)});
  }
  // The body object owns the component; the caller gets a plain pointer and must not delete it.
  return cosmetics;
}

void RegisterCharacterContent() {
  engine::Resources::RegisterAsset(std::string(kCombatControllerPath), [] { return BuildCombatController(); });
  // Registered ahead of the catalog, whose builder loads these templates.
  for (const auto& item : Presentation::StarterCosmeticCatalog::Items()) RegisterItemModel(item);
  engine::Resources::RegisterAsset(std::string(kStarterCosmeticCatalogPath),
                                   [] { return BuildStarterCosmeticCatalog(); });
}

}  // namespace Zor::Content
