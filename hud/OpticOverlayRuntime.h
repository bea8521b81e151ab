#pragma once
// OpticOverlayRuntime: the scope picture shown while the local player aims with a weapon that carries an optic: a red
// reticle in the screen centre and, for magnifying optics (an aiming field-of-view offset of -15 degrees or less), a
// black mask round a central window. Recomputed every frame after the frame's input has reached the weapon, so the
// overlay goes the frame aim is released. Lives on its own object "QAM_OpticOverlayRuntime" with its canvas
// "QAM_OpticOverlayCanvas" (sort order 93, display only) as a child; destroys its own object once the active scene
// is not "Match". Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "player/PlayerInventory.h"

namespace Zor::Hud {

class OpticOverlayRuntime : public engine::Behaviour {
  ZOR_COMPONENT(OpticOverlayRuntime)
 public:
  static constexpr std::string_view kObjectName = "QAM_OpticOverlayRuntime";
  static constexpr std::string_view kCanvasName = "QAM_OpticOverlayCanvas";
  static constexpr int kSortingOrder = 93;
  /// Offsets at or below this magnify (degrees).
  static constexpr float kMagnifiedOffset = -15.0f;
  static constexpr float kResolveInterval = 0.5f;

  /// Start-up hook: in a valid scene named "Match" (ignoring case) without an optic component, creates its object
  /// with one.
  static void Install();

  /// Shows or hides the overlay and the mask (each only when it changes) and styles the reticle: 34 in
  /// (0.95, 0.15, 0.12, 0.96) when magnified, else 42 in (1, 0.22, 0.16, 0.96).
  void SetVisible(bool visible, bool magnified);

  /// The aiming field-of-view offset of the fitted optic, 0 without one (recomputed every frame).
  float CurrentOpticOffset() const { return currentOpticOffset_; }
  bool HasUi() const { return root && maskRoot && reticle; }
  bool IsVisible() const;
  bool IsMagnifiedMaskVisible() const;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<engine::Transform> localPlayer;
  engine::Ref<engine::GameObject> root;
  engine::Ref<engine::GameObject> maskRoot;
  engine::Ref<engine::Text> reticle;

  ZOR_FIELDS(inventory, localPlayer, root, maskRoot, reticle)

 private:
  void BuildCanvas();
  void FindLocalPlayer();

  float nextResolve_ = 0.0f;
  float currentOpticOffset_ = 0.0f;
  int reticleStyle_ = -1;  ///< 1 magnified, 0 plain, -1 not yet styled
};

}  // namespace Zor::Hud
