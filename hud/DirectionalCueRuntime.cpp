/*
 * Turns the world positions of sounds into arrows on two rings round the canvas centre. Footstep
 * and gunshot events enter through OnNearCue and OnFarCue, which go by way of ShowNear and ShowFar
 * to the shared TryShow; only when that succeeds is the cue counted and its expiry time moved.
 * Update hides arrows whose time has run out and repeats the search for the local player while
 * there is none.
 */
#include "hud/DirectionalCueRuntime.h"

#include <cmath>
#include <string>

#include "audio/QamEnhancedCombatAudioRuntime.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "hud/HudCanvasBuilder.h"
#include "match/MatchParticipant.h"
#include "networking/RemoteFootstepAudio.h"

namespace Zor::Hud {
namespace {

engine::Text* Arrow(engine::Transform* parent, std::string_view name, int size, const engine::Color& color) {
  engine::Text* arrow =
      HudCanvasBuilder::CreateText(parent, name, "\u25B2", size, engine::TextAnchor::MiddleCenter, color);
  // Centre anchors make the anchored position an offset from the middle of the parent, which
  // TryShow relies on when it writes direction times radius.
  HudCanvasBuilder::Place(arrow->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {64.0f, 64.0f});
  arrow->gameObject()->SetActive(false);
  return arrow;
}

}  // namespace

void DirectionalCueRuntime::Install() { HudCanvasBuilder::InstallOnce<DirectionalCueRuntime>(kObjectName); }

void DirectionalCueRuntime::Awake() {
  BuildCanvas();
  FindLocalPlayer();
}

void DirectionalCueRuntime::BuildCanvas() {
  // A complete pair of arrows is kept; if either one is missing, both references are replaced by
  // new arrows.
  if (HasUi()) return;
  engine::GameObject* canvas = HudCanvasBuilder::CreateCanvas(kCanvasName, kSortingOrder, false, true, transform());
  nearArrow = Arrow(canvas->transform(), "NearDirection", 32, {1.0f, 0.72f, 0.2f, 0.94f});
  farArrow = Arrow(canvas->transform(), "FarDirection", 38, {1.0f, 0.24f, 0.14f, 0.98f});
}

void DirectionalCueRuntime::FindLocalPlayer() {
  BattleRoyale::MatchParticipant* local = HudCanvasBuilder::FindLocalParticipant();
  localPlayer = local ? local->transform() : nullptr;
}

void DirectionalCueRuntime::OnEnable() {
  auto& steps = Networking::RemoteFootstepAudio::StepEmitted();
  // Removing before adding leaves one subscription even if the handler was already registered; a
  // second one would count each cue twice.
  steps.Remove(this, &DirectionalCueRuntime::OnNearCue);
  steps.Add(this, &DirectionalCueRuntime::OnNearCue);
  auto& shots = Audio::QamEnhancedCombatAudioRuntime::RemoteLoudSoundHeard();
  shots.Remove(this, &DirectionalCueRuntime::OnFarCue);
  shots.Add(this, &DirectionalCueRuntime::OnFarCue);
}

void DirectionalCueRuntime::OnDisable() {
  Networking::RemoteFootstepAudio::StepEmitted().Remove(this, &DirectionalCueRuntime::OnNearCue);
  Audio::QamEnhancedCombatAudioRuntime::RemoteLoudSoundHeard().Remove(this, &DirectionalCueRuntime::OnFarCue);
}

void DirectionalCueRuntime::OnNearCue(engine::Vector3 position, float /*speed*/) { ShowNear(position); }

void DirectionalCueRuntime::OnFarCue(engine::Vector3 position) { ShowFar(position); }

bool DirectionalCueRuntime::ShowNear(const engine::Vector3& position) {
  if (!TryShow(nearArrow.get(), position, nearRange, kNearRadius)) return false;
  ++nearCueCount_;
  nearUntil_ = engine::Time::unscaledTime() + nearSeconds;
  return true;
}

bool DirectionalCueRuntime::ShowFar(const engine::Vector3& position) {
  if (!TryShow(farArrow.get(), position, farRange, kFarRadius)) return false;
  ++farCueCount_;
  farUntil_ = engine::Time::unscaledTime() + farSeconds;
  return true;
}

bool DirectionalCueRuntime::TryShow(engine::Text* arrow, const engine::Vector3& source, float maxDistance,
                                    float radius) {
  engine::Transform* player = localPlayer.get();
  if (!arrow || !player) return false;
  const engine::Vector3 from = player->position();
  const float dx = source.x - from.x;
  const float dz = source.z - from.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d < kMinimumDistance || d > maxDistance) return false;
  // The division is safe from zero because d is at least kMinimumDistance here. In the player's
  // frame x is right and z is forward, and these become screen right and screen up.
  const engine::Vector3 local = player->InverseTransformDirection({dx / d, 0.0f, dz / d});
  engine::Vector2 v(local.x, local.z);
  if (v.sqrMagnitude() < 1e-8f) return false;  // a player lying on its side has no screen direction for it
  v = v.normalized();
  arrow->rectTransform()->SetAnchoredPosition(v * radius);
  // atan2(x, y) measures clockwise from screen up, while a positive z rotation turns
  // counter-clockwise, hence the minus. A source straight to the right gives v = (1, 0), an angle
  // of 90 and a rotation of -90, which tips the upward triangle to the right.
  arrow->transform()->SetLocalRotation(
      engine::Quaternion::Euler(0.0f, 0.0f, -std::atan2(v.x, v.y) * engine::Mathf::Rad2Deg));
  HudCanvasBuilder::SetShown(arrow->gameObject(), true);
  return true;
}

void DirectionalCueRuntime::Update() {
  if (HudCanvasBuilder::LeaveOutsideMatchScene(this)) return;
  const float now = engine::Time::unscaledTime();
  // The search goes through the scene's participants, so a failed one is repeated only after
  // kResolveInterval instead of every frame.
  if (!localPlayer && now >= nextResolve_) {
    FindLocalPlayer();
    nextResolve_ = now + kResolveInterval;
  }
  if (engine::Text* arrow = nearArrow.get(); arrow && now >= nearUntil_)
    HudCanvasBuilder::SetShown(arrow->gameObject(), false);
  if (engine::Text* arrow = farArrow.get(); arrow && now >= farUntil_)
    HudCanvasBuilder::SetShown(arrow->gameObject(), false);
}

}  // namespace Zor::Hud
