/*
 * Chooses the nearest player a bot can see and keeps one position worth searching. Update paces
 * Scan, which gathers colliders around the sight origin, resolves them to player identities and
 * drops candidates by distance and angle before paying for a ray cast. Scan and Hear share
 * lastKnownPosition, so the later write wins; a scan that finds nobody leaves it alone.
 */
#include "bots/BotPerception.h"

#include <algorithm>
#include <limits>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/text/Text.h"
#include "networking/NetworkPlayerIdentity.h"

namespace Zor::Bots {

using Networking::NetworkPlayerIdentity;

namespace {

constexpr float kHearingRadiusPerLoudness = 35.0f;
constexpr float kMinimumLoudness = 0.25f;
constexpr float kMaximumLoudness = 2.0f;

// With the arguments in this order a NaN range also yields the minimum.
float ClampedRange(float range) { return std::max(BotPerception::kMinimumSightRange, range); }

float ClampedFieldOfView(float fov) {
  return std::clamp(fov, BotPerception::kMinimumFieldOfView, BotPerception::kMaximumFieldOfView);
}

}  // namespace

void BotPerception::Configure(engine::Transform* eyeTransform, engine::LayerMask targets,
                              engine::LayerMask occlusion, float range, float fov) {
  eye = eyeTransform;
  targetMask = targets;
  occlusionMask = occlusion;
  sightRange = ClampedRange(range);
  fieldOfView = ClampedFieldOfView(fov);
}

void BotPerception::Hear(const engine::Vector3& worldPosition, float loudness) {
  // Written as a negation so that NaN is turned away too.
  if (!(loudness > 0.0f)) return;
  // A loudness of 0.1 is raised to 0.25 and carries 8.75 m; 5 is cut to 2 and carries 70 m.
  const float radius = kHearingRadiusPerLoudness * std::clamp(loudness, kMinimumLoudness, kMaximumLoudness);
  if (engine::Vector3::Distance(transform()->position(), worldPosition) <= radius) lastKnownPosition = worldPosition;
}

void BotPerception::Update() {
  const float now = engine::Time::time();
  if (now < nextScan) return;
  // Counting from now rather than from the old deadline means a long frame causes one scan, not a
  // burst. With the default interval the gap is 0.35 to 0.43 s, drawn anew each time, so bots that
  // start together drift apart.
  nextScan = now + scanInterval + engine::Random::Range(0.0f, kScanJitter);
  Scan();
}

engine::Vector3 BotPerception::Origin() const {
  if (eye) return eye->position();
  return transform()->position() + engine::Vector3(0.0f, kEyeHeight, 0.0f);
}

void BotPerception::Scan() {
  const engine::Vector3 origin = Origin();
  const engine::Transform* self = transform();
  // The cone follows the bot's own transform even when an eye supplies the origin.
  const engine::Vector3 forward = self->forward();
  const float halfFieldOfView = ClampedFieldOfView(fieldOfView) * 0.5f;

  engine::Transform* best = nullptr;
  float bestSquared = std::numeric_limits<float>::max();
  for (engine::Collider* collider : engine::Physics::OverlapSphere(origin, ClampedRange(sightRange), targetMask,
                                                                   engine::QueryTriggerInteraction::Ignore)) {
    auto* identity = collider->GetComponentInParent<NetworkPlayerIdentity>();
    if (!identity || (!identity->IsLocalPlayer() && engine::IsBlank(identity->PlayerId()))) continue;
    const engine::Vector3 aim = identity->transform()->position() + engine::Vector3(0.0f, kAimHeight, 0.0f);
    const engine::Vector3 v = aim - origin;
    const float squared = v.sqrMagnitude();
    // Another collider of the player already chosen gives an equal distance, so >= skips it
    // without a second ray.
    if (squared >= bestSquared) continue;
    const engine::Vector3 d = v.normalized();
    if (engine::Vector3::Angle(d, forward) > halfFieldOfView) continue;

    // The first thing the ray meets, other than the bot itself, must be the candidate.
    bool hidden = false;
    // The first hit outside the bot's own hierarchy decides, so this relies on hits ordered by
    // distance. With no such hit the candidate counts as visible.
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(origin, d, v.magnitude(), occlusionMask,
                                                                     engine::QueryTriggerInteraction::Ignore)) {
      if (!hit.collider || hit.collider->transform()->IsChildOf(self)) continue;
      hidden = hit.collider->GetComponentInParent<NetworkPlayerIdentity>() != identity;
      break;
    }
    if (hidden) continue;
    best = identity->transform();
    bestSquared = squared;
  }

  if (best != currentTarget.get()) {
    engine::Log::Info("QAM_BOT_TARGET bot=" + gameObject()->name() + " target=" +
                      (best ? best->gameObject()->name() : std::string("<none>")));
  }
  currentTarget = best;
  if (best) lastKnownPosition = best->position();
}

}  // namespace Zor::Bots
