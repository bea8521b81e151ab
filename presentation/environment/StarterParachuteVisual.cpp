/*
 * Awake and Show both go through Build, and an empty authoredVisual is the only sign that a build
 * is still due, so a failed attempt is repeated by the next Show.
 */
#include "presentation/environment/StarterParachuteVisual.h"

#include "engine/core/Resources.h"
#include "match/ParachuteController.h"

namespace Zor::Presentation {

void StarterParachuteVisual::Awake() { Build(); }

void StarterParachuteVisual::Build() {
  if (authoredVisual) return;
  const engine::TemplateRef source = engine::Resources::LoadTemplate(AuthoredPath);
  if (!source) {
    engine::Log::Error("QAM parachute authored asset is missing. Procedural legacy fallback is disabled.", this);
    return;
  }
  engine::GameObject* canopy = engine::Instantiate(source, transform());
  if (!canopy) return;
  canopy->SetName("QAM_Parachute_Authored");
  canopy->transform()->SetLocalPositionAndRotation({0.0f, 4.2f, 0.0f}, engine::Quaternion::identity());
  canopy->transform()->SetLocalScale(engine::Vector3::one());
  // A new canopy stays hidden until Show asks for it.
  canopy->SetActive(false);
  authoredVisual = canopy;
  // The controller is optional; without one the canopy is still built and Show still works.
  if (auto* parachute = gameObject()->GetComponent<BattleRoyale::ParachuteController>()) {
    parachute->ConfigureVisual(canopy);
  }
}

void StarterParachuteVisual::Show(bool visible) {
  if (!authoredVisual) Build();
  if (authoredVisual) authoredVisual->SetActive(visible);
}

}  // namespace Zor::Presentation
