/*
 * Repeatedly corrects models that may appear some time after a scene load. A persistent object
 * runs a short series of passes, each calling the static Stabilize, which works on whatever
 * carries the marker names at that moment. QamVisualFitStamp on a model is the only memory between
 * passes: a stamped weapon is left alone, an unstamped one is measured and scaled again.
 */
#include "presentation/environment/QamRuntimeVisualStabilizer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Singleton.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "presentation/environment/QamProductionVisualController.h"
#include "presentation/environment/QamVisualFitStamp.h"

namespace Zor::Presentation {

namespace {

struct InstanceSlot {
  engine::Ref<QamRuntimeVisualStabilizer> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void QamRuntimeVisualStabilizer::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_RuntimeVisualStabilizer");
  engine::DontDestroyOnLoad(go);
  QamRuntimeVisualStabilizer* runtime = go->AddComponent<QamRuntimeVisualStabilizer>().get();
  Slot().instance = runtime;
  engine::SceneManager::sceneLoaded().Add(runtime, &QamRuntimeVisualStabilizer::OnSceneLoaded);
  // Started by hand because the handler hears only loads that happen after it was added, not the
  // scene already active.
  runtime->StartCoroutine(runtime->Passes());
}

QamRuntimeVisualStabilizer* QamRuntimeVisualStabilizer::Instance() { return Slot().instance.get(); }

void QamRuntimeVisualStabilizer::OnDestroy() {
  // An instance that does not own the slot must not clear it or the owner would become unreachable
  // through Instance().
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamRuntimeVisualStabilizer::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamRuntimeVisualStabilizer::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(Passes()); }

engine::Routine QamRuntimeVisualStabilizer::Passes() {
  // The scene is tested only here, so a run already under way finishes its passes even if another
  // scene loads. Runs can therefore overlap, and the stamp keeps a weapon from being scaled twice.
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) co_return;
  for (int pass = 0; pass < PassCount; ++pass) {
    Stabilize();
    co_await engine::WaitForSecondsRealtime(PassInterval);
  }
}

void QamRuntimeVisualStabilizer::Stabilize() {
  HideSafetyGroundRenderer();
  for (engine::GameObject* go : engine::GameObject::FindAll(QamProductionVisualController::CharacterMarker, true)) {
    if (!go->GetComponent<QamVisualFitStamp>()) go->AddComponent<QamVisualFitStamp>();
  }
  for (engine::GameObject* go : engine::GameObject::FindAll(QamProductionVisualController::WeaponMarker, true)) {
    if (!go->GetComponent<QamVisualFitStamp>()) FitWeapon(*go);
  }
}

void QamRuntimeVisualStabilizer::FitWeapon(engine::GameObject& root) {
  engine::Bounds bounds;
  if (!TryBounds(root, bounds)) return;
  const engine::Vector3 s = bounds.size();
  const float longest = std::max({s.x, s.y, s.z});
  // Leaves without a stamp, so a later pass can retry once the model has a real size; it also
  // keeps the division below away from zero.
  if (longest <= 0.001f) return;
  // A model 1.64 long gets 0.5. One only 0.01 long would need 82 and is held to 20, ending at 0.2.
  const float factor = std::clamp(TargetWeaponLongestSide / longest, 0.02f, 20.0f);
  root.transform()->SetLocalScale(root.transform()->localScale() * factor);
  root.AddComponent<QamVisualFitStamp>();
}

void QamRuntimeVisualStabilizer::HideSafetyGroundRenderer() {
  engine::GameObject* ground = engine::GameObject::Find("RuntimeSafetyGround");
  if (!ground) return;
  for (engine::Renderer* r : ground->GetComponentsInChildren<engine::Renderer>(true)) r->SetEnabled(false);
}

bool QamRuntimeVisualStabilizer::TryBounds(const engine::GameObject& root, engine::Bounds& combined) {
  bool found = false;
  for (const engine::Renderer* r : root.GetComponentsInChildren<engine::Renderer>(true)) {
    const engine::Bounds b = r->bounds();
    if (!IsFinite(b.center) || !IsFinite(b.size())) continue;
    if (!found) {
      // The first usable box replaces the caller's value instead of joining it, so a default box
      // cannot stretch the result. With no usable box, `combined` is left untouched.
      combined = b;
      found = true;
    } else {
      combined.Encapsulate(b);
    }
  }
  return found;
}

}  // namespace Zor::Presentation
