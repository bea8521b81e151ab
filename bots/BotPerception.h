#pragma once
// BotPerception: the modular bot's sight. A few times a second it looks for the nearest networked player (the local
// player, or one with a player id) within sight range and inside the field of view whose aim point is not hidden
// behind something else, and reports it as CurrentTarget; it remembers where a target was last seen, or a sound was
// last heard, in LastKnownPosition. Only authored bots carry it.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"

namespace Zor::Bots {

class BotPerception : public engine::Behaviour {
  ZOR_COMPONENT(BotPerception)
 public:
  /// Least sight range, m, and the field of view's bounds, degrees (what Configure clamps to; authored values are
  /// clamped the same way when used).
  static constexpr float kMinimumSightRange = 1.0f;
  static constexpr float kMinimumFieldOfView = 10.0f;
  static constexpr float kMaximumFieldOfView = 180.0f;
  /// A scan waits scanInterval plus up to this long, s.
  static constexpr float kScanJitter = 0.08f;
  /// Height of the sight origin above the bot without an eye, and of a target's aim point above it, m.
  static constexpr float kEyeHeight = 1.5f;
  static constexpr float kAimHeight = 1.2f;

  /// Sets the eye, both masks, the sight range (at least 1 m) and the field of view (10 to 180 degrees).
  void Configure(engine::Transform* eyeTransform, engine::LayerMask targets, engine::LayerMask occlusion, float range,
                 float fov);
  /// A sound of `loudness` (ignored when not above 0) heard within 35 m x loudness (clamped to 0.25..2) sets
  /// LastKnownPosition to where it was.
  void Hear(const engine::Vector3& worldPosition, float loudness);
  /// One scan now (the update runs it every scanInterval plus up to 0.08 s).
  void Scan();

  /// The nearest visible player of the last scan, or null.
  engine::Transform* CurrentTarget() const { return currentTarget.get(); }
  /// Where a target was last seen or a sound last heard (zero before either).
  const engine::Vector3& LastKnownPosition() const { return lastKnownPosition; }

  void Update() override;

  // Authored values.
  engine::Ref<engine::Transform> eye;  ///< sight origin; without it 1.5 m above the bot
  float sightRange = 90.0f;            ///< m
  float fieldOfView = 105.0f;          ///< degrees, the whole cone
  engine::LayerMask targetMask = engine::LayerMask::Nothing();
  engine::LayerMask occlusionMask = engine::LayerMask::Everything();
  float scanInterval = 0.35f;  ///< s

  ZOR_FIELDS(eye, sightRange, fieldOfView, targetMask, occlusionMask, scanInterval)

 private:
  engine::Vector3 Origin() const;

  float nextScan = 0.0f;  ///< scaled s
  engine::Ref<engine::Transform> currentTarget;
  engine::Vector3 lastKnownPosition = engine::Vector3::zero();
};

}  // namespace Zor::Bots
