#pragma once
// ThrowableController: the player's grenades (one controller per player object). It selects the kind, cooks the
// selected grenade while the throw control is held (showing the predicted arc), throws it along the aim camera on
// release with the fuse that is left, and drops it at the player's feet when the fuse runs down in hand (0.06 s
// before it would go off). Every grenade is consumed from the inventory first; without stock nothing cooks. The
// keyboard is read here too: Q cycles the kind, G holds the throw. Game time throughout. Main thread only.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "player/PlayerInventory.h"
#include "player/ThrowableKind.h"
#include "player/ThrowableProjectile.h"

namespace Zor::Combat {

class ThrowableController : public engine::Behaviour {
  ZOR_COMPONENT(ThrowableController)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr int kArcPoints = 22;
  static constexpr float kArcStep = 0.09f;
  /// Seconds before the fuse ends at which a grenade still in hand is dropped.
  static constexpr float kInHandMargin = 0.06f;

  /// Throw control state, passed every frame by the touch adapter; a press with stock starts cooking, a release
  /// while cooking throws.
  void SetHeld(bool value);
  /// Advances the kind (Flash wraps to Frag) at most three times, stopping at the first one in stock (after one
  /// step without an inventory); returns the new kind.
  ThrowableKind CycleKind();
  /// Stops holding and cooking and hides the arc; nothing is thrown or consumed.
  void CancelCook();
  /// The fuse of a kind as used (authored, at least 0.5 s).
  float FuseFor(ThrowableKind kind) const;
  /// Throws (or, in hand, drops) one grenade of the selected kind with `fuseRemaining`; nothing without stock.
  void ReleaseThrow(float fuseRemaining, bool inHand);
  /// Shows or hides the arc preview.
  void SetArcVisible(bool visible);

  ThrowableKind SelectedKind() const { return selectedKind; }
  bool IsCooking() const { return cooking; }
  bool IsHeld() const { return held; }
  int ReleaseSequence() const { return releaseSequence; }
  /// Seconds of cooking so far (0 while not cooking).
  float CookSeconds() const;
  /// Speeds as used: throw at least 1 m/s, upward boost at least 0.
  float ThrowSpeed() const;
  float UpwardBoost() const;
  /// The arc preview's line.
  engine::LineRenderer* Arc() const { return arc.get(); }

  /// The kind of a grenade that left the hand.
  engine::Event<ThrowableKind> ThrowReleased;
  /// (projectile, kind, spawn position, initial velocity, fuse remaining), once per grenade, after it exists.
  engine::Event<ThrowableProjectile*, ThrowableKind, engine::Vector3, engine::Vector3, float> ProjectileThrown;

  void Awake() override;
  void Update() override;

  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<engine::Camera> aimCamera;
  float throwSpeed = 17.0f;   ///< m/s along the aim; at least 1
  float upwardBoost = 2.6f;   ///< m/s upward; at least 0
  float fragFuse = 4.0f;      ///< s; at least 0.5
  float smokeFuse = 2.5f;     ///< s; at least 0.5
  float flashFuse = 2.2f;     ///< s; at least 0.5
  ThrowableKind selectedKind = ThrowableKind::Frag;
  engine::Ref<engine::LineRenderer> arc;

  ZOR_FIELDS(inventory, aimCamera, throwSpeed, upwardBoost, fragFuse, smokeFuse, flashFuse, selectedKind, arc)

 private:
  void EnsureArc();
  void DrawArc();
  /// The aim direction (the aim camera's, else the main camera's, else the controller's own forward).
  engine::Vector3 AimForward();
  engine::Vector3 SpawnPosition(const engine::Vector3& forward) const;
  bool HasStock(ThrowableKind kind) const;

  bool held = false;
  bool cooking = false;
  float cookStartedAt = 0.0f;
  int releaseSequence = 0;
};

}  // namespace Zor::Combat
