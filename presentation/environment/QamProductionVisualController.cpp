#include "presentation/environment/QamProductionVisualController.h"

#include <string>

#include "engine/core/Resources.h"
#include "engine/render/Renderer.h"
#include "player/SimpleVehicleController.h"
#include "presentation/environment/QamProductionModelMarker.h"

namespace Zor::Presentation {

namespace {

constexpr std::string_view kHiddenUntextured = "QAM_HIDDEN_UNTEXTURED_";

engine::Transform* DirectChild(engine::Transform* owner, std::string_view name) {
  for (engine::Transform* child : owner->children()) {
    if (!child->IsDestroyed() && child->gameObject()->name() == name) return child;
  }
  return nullptr;
}

}  // namespace

void QamProductionVisualController::ApplyVehicleVisual(Vehicles::SimpleVehicleController* vehicle) {
  if (!vehicle) return;
  ApplyProductionModel(vehicle->gameObject(), VehiclePath, VehicleMarker, VehicleScale);
}

void QamProductionVisualController::ApplyProductionModel(engine::GameObject* owner, std::string_view path,
                                                         std::string_view markerName, const engine::Vector3& scale) {
  if (!owner || owner->IsDestroyed()) return;
  engine::Transform* child = DirectChild(owner->transform(), markerName);
  for (engine::Renderer* r : owner->GetComponentsInChildren<engine::Renderer>(true)) {
    if (!IsProductionRenderer(r->transform())) r->SetEnabled(false);
  }
  if (child) {
    const auto* marker = child->gameObject()->GetComponent<QamProductionModelMarker>();
    if (!marker || marker->SourcePath() != path) {
      engine::Destroy(child->gameObject());
      child = nullptr;
    }
  }
  const bool isVehicle = markerName == VehicleMarker;
  if (child) {
    if (markerName.find("CHARACTER") == std::string_view::npos) child->SetLocalScale(scale);
    EnsureUsableMaterials(child->gameObject());
    SetProductionRenderers(child->gameObject(), true);
    return;
  }
  const engine::TemplateRef source = engine::Resources::LoadTemplate(path);
  if (!source) {
    if (isVehicle) {
      engine::Log::Error("QAM_STAGE7_VEHICLE_PREFAB_MISSING path=" + std::string(path) + " owner=" + owner->name());
    }
    return;
  }
  engine::GameObject* model = engine::Instantiate(source, owner->transform());
  if (!model) return;
  model->SetName(std::string(markerName));
  model->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  model->transform()->SetLocalScale(scale);
  auto* marker = model->GetComponent<QamProductionModelMarker>();
  if (!marker) marker = model->AddComponent<QamProductionModelMarker>().get();
  if (marker) marker->SetSource(path);
  if (isVehicle) {
    const auto count = model->GetComponentsInChildren<engine::Renderer>(true).size();
    engine::Log::Info("QAM_STAGE7_VEHICLE_VISUAL_APPLIED owner=" + owner->name() + " source=" + std::string(path) +
                      " renderers=" + std::to_string(count));
  }
  EnsureUsableMaterials(model);
  SetProductionRenderers(model, true);
}

bool QamProductionVisualController::IsProductionRenderer(const engine::Transform* transform) {
  for (const engine::Transform* t = transform; t; t = t->parent()) {
    if (t->gameObject()->name().starts_with(ProductionRoot)) return true;
  }
  return false;
}

void QamProductionVisualController::SetProductionRenderers(engine::GameObject* root, bool enabled) {
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    const std::string& name = r->gameObject()->name();
    if (name.starts_with(kHiddenUntextured)) {
      r->SetEnabled(false);
    } else if (enabled && HasExternalReplacement(name)) {
      r->SetEnabled(false);
    } else {
      r->SetEnabled(enabled);
    }
  }
}

void QamProductionVisualController::EnsureUsableMaterials(engine::GameObject* root) {
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    r->SetShadowCastingMode(engine::ShadowCastingMode::On);
    r->SetReceiveShadows(true);
  }
}

bool QamProductionVisualController::HasExternalReplacement(std::string_view name) {
  const ExternalReplacementRule rule = ExternalReplacementFor(name);
  if (rule.always) return true;
  if (rule.byRoadSurfaces && engine::GameObject::Find(RoadSurfacesName)) return true;
  return !rule.replacementName.empty() && engine::GameObject::Find(rule.replacementName);
}

QamProductionVisualController::ExternalReplacementRule QamProductionVisualController::ExternalReplacementFor(
    std::string_view name) {
  ExternalReplacementRule rule;
  auto named = [&rule](std::string_view prefix, std::string_view rest) {
    rule.replacementName.reserve(prefix.size() + rest.size());
    rule.replacementName.append(prefix).append(rest);
    return rule;
  };
  // A main road without the road surfaces goes on to the later rules, which none of them matches.
  if (name == "ROAD_MAIN_EW" || name == "ROAD_MAIN_NS" || name == "ROAD_DIAGONAL") {
    rule.byRoadSurfaces = true;
    return rule;
  }
  if (name.starts_with("BUILDING_")) return named("QAM_EXT_BUILDING_", name);
  if (name.starts_with("TREE_TRUNK_") || name.starts_with("TREE_CROWN_")) return named("QAM_EXT_TREE_", name.substr(11));
  if (name.starts_with("ROOF_")) {
    rule.always = true;
    return rule;
  }
  if (name.starts_with("ROCK_") || name.starts_with("COVER_") || name.starts_with("CENTRAL_COVER_") ||
      name == "LANDMARK_TOWER") {
    return named(ExternalPrefix, name);
  }
  return rule;
}

}  // namespace Zor::Presentation
