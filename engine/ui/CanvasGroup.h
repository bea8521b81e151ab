#pragma once
// engine::CanvasGroup: alpha, interaction and hit blocking for a whole subtree. Groups combine down the hierarchy
// (alphas multiply; any group that refuses interaction or hits wins) up to a group that ignores its parents. Only
// active, enabled groups count.
#include "engine/core/Component.h"

namespace engine {

class GameObject;

class CanvasGroup final : public Behaviour {
  ZOR_COMPONENT(CanvasGroup)

 public:
  /// Opacity of the subtree (1 by default), clamped to 0..1. Alpha 0 still takes hits.
  float alpha() const { return alpha_; }
  void SetAlpha(float a);
  /// Whether selectables below may be used (true by default).
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  /// Whether graphics below take pointer hits (true by default).
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
  /// Whether groups above this one are ignored (false by default).
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool v);

  /// Whether the groups at and above `go` let its graphics take hits.
  static bool AllowsRaycasts(const GameObject* go);
  /// Whether the groups at and above `go` let its selectables be used.
  static bool AllowsInteraction(const GameObject* go);
  /// The product of the alphas of the groups at and above `go`.
  static float CombinedAlpha(const GameObject* go);

  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(alpha_, interactable_, blocksRaycasts_, ignoreParentGroups_)

 private:
  void NotifySelectables();

  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

}  // namespace engine
