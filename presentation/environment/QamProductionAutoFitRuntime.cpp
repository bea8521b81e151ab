/*
 * Measures the combined renderer bounds of models found by name and corrects their scale, and for
 * characters also their rotation and height above the owner. A single persistent object starts a
 * timed run of passes at start-up and after a scene load, and the run ends at once unless "Match"
 * is active. Each pass searches and measures afresh, so models that appear between passes are
 * picked up by the next one. Corrections multiply the current scale, so a model already at its
 * target gets a factor near 1 and is left as it is.
 */
#include "presentation/environment/QamProductionAutoFitRuntime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Singleton.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "presentation/environment/QamAutoFitApplied.h"
#include "presentation/environment/QamProductionVisualController.h"

namespace Zor::Presentation {

namespace {

struct InstanceSlot {
  engine::Ref<QamProductionAutoFitRuntime> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

// Passes repeat over the same objects, so the check keeps a model from collecting one tag
// component per pass.
void MarkFitted(engine::GameObject& go) {
  if (!go.GetComponent<QamAutoFitApplied>()) go.AddComponent<QamAutoFitApplied>();
}

}  // namespace

void QamProductionAutoFitRuntime::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_ProductionAutoFit");
  engine::DontDestroyOnLoad(go);
  QamProductionAutoFitRuntime* runtime = go->AddComponent<QamProductionAutoFitRuntime>().get();
  Slot().instance = runtime;
  engine::SceneManager::sceneLoaded().Add(runtime, &QamProductionAutoFitRuntime::OnSceneLoaded);
  // The subscription above reports later loads, so the scene already active needs its run started
  // by hand.
  runtime->StartCoroutine(runtime->Passes());
}

QamProductionAutoFitRuntime* QamProductionAutoFitRuntime::Instance() { return Slot().instance.get(); }

void QamProductionAutoFitRuntime::OnDestroy() {
  // An instance that isn't the registered one leaves both the slot and the running service alone.
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamProductionAutoFitRuntime::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamProductionAutoFitRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(Passes()); }

engine::Routine QamProductionAutoFitRuntime::Passes() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) co_return;
  co_await engine::NextFrame();
  for (int pass = 0; pass < PassCount; ++pass) {
    // The first pass doesn't wait, so 24 passes have 23 gaps and span about 5.75 s of real time,
    // whatever the game's time scale.
    if (pass > 0) co_await engine::WaitForSecondsRealtime(PassInterval);
    ApplyAll();
  }
}

void QamProductionAutoFitRuntime::ApplyAll() {
  using C = QamProductionVisualController;
  FitCharacters();
  FitByName(C::PlaneMarker, 13.5f, Axis::XZ, 0.02f, 25.0f, false);
  FitByName(C::ParachuteMarker, 4.2f, Axis::XZ, 0.05f, 20.0f, false);
  FitByName(C::VehicleMarker, 3.4f, Axis::XZ, 0.05f, 20.0f, false);
  FitByName(C::WeaponMarker, 0.95f, Axis::Max, 0.05f, 20.0f, false);
}

void QamProductionAutoFitRuntime::FitCharacters() {
  for (engine::GameObject* go : engine::GameObject::FindAll(QamProductionVisualController::CharacterMarker, true)) {
    engine::Bounds bounds;
    if (!TryGetWorldBounds(*go, bounds)) continue;
    engine::Transform* t = go->transform();
    // Clears the rotation set by an earlier pass, so the lying test below sees the model's
    // unturned shape and reaches the same decision each time.
    t->SetLocalRotation(engine::Quaternion::identity());
    if (!TryGetWorldBounds(*go, bounds)) continue;
    const engine::Vector3 size = bounds.size();
    // An axis must exceed both others by 35% to count as the body's length. A 1.0 x 0.4 x 1.9
    // model passes, as 1.9 is above 1.35 and 0.54, and is turned about X; a model with no dominant
    // axis, or a tall one, keeps the identity rotation.
    if (size.z > 1.35f * size.y && size.z > 1.35f * size.x) {
      t->SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    } else if (size.x > 1.35f * size.y && size.x > 1.35f * size.z) {
      t->SetLocalEulerAngles({0.0f, 0.0f, -90.0f});
    }
    // The turn has changed which extent is vertical, so the height must be measured again before
    // scaling.
    if (!TryGetWorldBounds(*go, bounds)) continue;
    NormalizeScale(*t, bounds.size().y, TargetCharacterHeight, 0.05f, 20.0f);
    if (engine::Transform* parent = t->parent(); parent && TryGetWorldBounds(*go, bounds)) {
      // Positive when the feet are below the owner's origin, so adding it lifts the model; the
      // bounds are re-read first because scaling moved the feet.
      const float d = parent->position().y - bounds.min().y;
      if (std::abs(d) <= 2.75f) t->SetPosition(t->position() + engine::Vector3(0.0f, d, 0.0f));
    }
    MarkFitted(*go);
  }
}

void QamProductionAutoFitRuntime::FitByName(std::string_view markerName, float targetSize, Axis axis,
                                            float minScale, float maxScale, bool alignBottomToOwner) {
  for (engine::GameObject* go : engine::GameObject::FindAll(markerName, true)) {
    engine::Bounds bounds;
    if (!TryGetWorldBounds(*go, bounds)) continue;
    const float size = SizeForAxis(bounds, axis);
    if (size <= 0.001f) continue;
    NormalizeScale(*go->transform(), size, targetSize, minScale, maxScale);
    if (alignBottomToOwner) {
      engine::Transform* parent = go->transform()->parent();
      if (parent && TryGetWorldBounds(*go, bounds)) {
        const float d = parent->position().y - bounds.min().y;
        go->transform()->SetPosition(go->transform()->position() + engine::Vector3(0.0f, d, 0.0f));
      }
    }
    MarkFitted(*go);
  }
}

void QamProductionAutoFitRuntime::NormalizeScale(engine::Transform& t, float currentSize, float targetSize,
                                                 float minScale, float maxScale) {
  // Written as a negated comparison so that NaN is rejected together with zero, tiny and negative
  // sizes.
  if (!(currentSize > 0.001f)) return;
  // A vehicle 4.6 m long with target 3.4 gets 0.739; a factor cut off by the limits leaves a
  // remainder for the next pass.
  const float factor = std::clamp(targetSize / currentSize, minScale, maxScale);
  // The 1.5% dead band keeps settled models from being rescaled by rounding noise on each pass.
  if (!std::isfinite(factor) || std::abs(factor - 1.0f) <= 0.015f) return;
  t.SetLocalScale(t.localScale() * factor);
}

bool QamProductionAutoFitRuntime::TryGetWorldBounds(const engine::GameObject& root, engine::Bounds& bounds) {
  bool found = false;
  for (const engine::Renderer* r : root.GetComponentsInChildren<engine::Renderer>(true)) {
    if (!r->enabled()) continue;
    if (!found) {
      // The first box replaces the caller's value, since merging into it would pull a default or
      // stale box into the result. With no enabled renderer, `bounds` stays unchanged.
      bounds = r->bounds();
      found = true;
    } else {
      bounds.Encapsulate(r->bounds());
    }
  }
  return found;
}

float QamProductionAutoFitRuntime::SizeForAxis(const engine::Bounds& bounds, Axis axis) {
  const engine::Vector3 s = bounds.size();
  switch (axis) {
    case Axis::XZ: return std::max(s.x, s.z);
    case Axis::Max: return std::max({s.x, s.y, s.z});
    case Axis::Y:
    default: return s.y;
  }
}

}  // namespace Zor::Presentation
