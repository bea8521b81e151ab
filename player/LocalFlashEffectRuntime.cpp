/*
 * Turns a detonation point and radius into a strength from 0 to 1, and that strength into an
 * overlay alpha, a hold time and a fade time. ApplyFromWorld returns early when there is no main
 * camera, the strength is too low or a collider is in the way, so the overlay objects are built by
 * the first flash that gets through. Play then runs one Fade coroutine, and the handle in
 * fadeRoutine lets a newer flash cancel the older one.
 */
#include "player/LocalFlashEffectRuntime.h"

#include <string>

#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Combat {

float LocalFlashEffectRuntime::ComputeIntensity(const engine::Vector3& cameraPosition,
                                                const engine::Vector3& cameraForward,
                                                const engine::Vector3& worldPosition, float radius) {
  // Written as a negated test so that NaN is rejected along with zero and negative radii; the
  // division by radius below relies on it.
  if (!(radius > 0.0f)) return 0.0f;
  const engine::Vector3 offset = worldPosition - cameraPosition;
  const float distance = offset.magnitude();
  if (distance > radius) return 0.0f;
  const engine::Vector3 direction = offset.normalized();  // zero at 0.00001 m or less
  // Full strength from a dot product of 0.65 up (about 49 degrees off centre), falling to 0 at
  // -0.2, slightly behind the camera. A zero direction gives 0.2 / 0.85, about 0.235.
  const float facing = engine::Mathf::Clamp01((engine::Vector3::Dot(cameraForward, direction) + 0.2f) / 0.85f);
  return engine::Mathf::Clamp01((1.0f - distance / radius) * facing);
}

float LocalFlashEffectRuntime::StartAlpha(float intensity) { return 0.25f + 0.75f * engine::Mathf::Clamp01(intensity); }
float LocalFlashEffectRuntime::HoldSeconds(float intensity) {
  return 0.12f + 0.58f * engine::Mathf::Clamp01(intensity);
}
float LocalFlashEffectRuntime::FadeSeconds(float intensity) {
  return 0.55f + 1.85f * engine::Mathf::Clamp01(intensity);
}

void LocalFlashEffectRuntime::ApplyFromWorld(const engine::Vector3& worldPosition, float radius) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const engine::Vector3 origin = camera->transform()->position();
  const float intensity = ComputeIntensity(origin, camera->transform()->forward(), worldPosition, radius);
  // With radius 12, a flash straight ahead is dropped from about 11.64 m outwards.
  if (intensity <= 0.03f) return;

  const engine::Vector3 offset = worldPosition - origin;
  const float distance = offset.magnitude();
  const engine::Vector3 direction = offset.normalized();  // zero at 0.00001 m or less
  engine::RaycastHit hit;
  // The ray stops at the flash, so nothing behind it counts. A hit close to the flash point is let
  // through, or the surface the grenade rests on could block it.
  if (engine::Physics::Raycast(origin, direction, hit, distance, engine::LayerMask::Everything(),
                               engine::QueryTriggerInteraction::Ignore) &&
      engine::Vector3::Distance(hit.point, worldPosition) > kBlockTolerance) {
    return;  // something stands between the camera and the flash
  }

  LocalFlashEffectRuntime* runtime = engine::FindObjectOfType<LocalFlashEffectRuntime>();
  if (!runtime) {
    runtime = engine::GameObject::Create(std::string(ObjectName))->AddComponent<LocalFlashEffectRuntime>().get();
    if (!runtime) return;
    runtime->Build();
  }
  runtime->Play(intensity);
}

void LocalFlashEffectRuntime::Build() {
  engine::GameObject* canvasObject = engine::GameObject::Create(std::string(CanvasName), transform());
  auto newCanvas = canvasObject->AddComponent<engine::Canvas>();
  newCanvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
  newCanvas->SetSortingOrder(kSortingOrder);
  canvasObject->AddComponent<engine::CanvasScaler>();
  canvasObject->AddComponent<engine::GraphicRaycaster>();

  engine::GameObject* overlayObject = engine::GameObject::Create(std::string(OverlayName), canvasObject->transform());
  auto image = overlayObject->AddComponent<engine::Image>();
  // Anchors on opposite corners with zero offsets stretch the image over the whole canvas.
  if (engine::RectTransform* rect = overlayObject->GetComponent<engine::RectTransform>()) {
    rect->SetAnchorMin(engine::Vector2(0.0f, 0.0f));
    rect->SetAnchorMax(engine::Vector2(1.0f, 1.0f));
    rect->SetOffsetMin(engine::Vector2(0.0f, 0.0f));
    rect->SetOffsetMax(engine::Vector2(0.0f, 0.0f));
  }
  image->SetRaycastTarget(false);
  image->SetColor(engine::Color(1.0f, 1.0f, 1.0f, 0.0f));

  canvas = newCanvas.get();
  overlay = image.get();
  canvasObject->SetActive(false);
}

void LocalFlashEffectRuntime::Play(float intensity) {
  if (!overlay) Build();
  gameObject()->SetActive(true);
  if (engine::Canvas* c = canvas.get()) c->gameObject()->SetActive(true);
  // Two fades at once would both write the alpha, and the older one would hide the canvas in the
  // middle of the newer flash.
  if (fadeRoutine) StopCoroutine(fadeRoutine);
  fadeRoutine = StartCoroutine(Fade(intensity));
}

void LocalFlashEffectRuntime::SetAlpha(float alpha) {
  if (engine::Image* image = overlay.get()) image->SetColor(engine::Color(1.0f, 1.0f, 1.0f, alpha));
}

engine::Routine LocalFlashEffectRuntime::Fade(float intensity) {
  const float i = engine::Mathf::Clamp01(intensity);
  const float duration = FadeSeconds(i);
  const float startAlpha = StartAlpha(i);
  SetAlpha(startAlpha);
  co_await engine::WaitForSeconds(HoldSeconds(i));
  float t = 0.0f;
  while (true) {
    // Tested before time is added, so the frame that reaches alpha 0 is still shown and the canvas
    // is hidden on the next pass.
    if (t >= duration) {
      if (engine::Canvas* c = canvas.get()) c->gameObject()->SetActive(false);
      fadeRoutine = engine::RoutineHandle();
      co_return;
    }
    t += engine::Time::deltaTime();
    SetAlpha(startAlpha * (1.0f - engine::Mathf::Clamp01(t / duration)));
    co_await engine::NextFrame();
  }
}

}  // namespace Zor::Combat
