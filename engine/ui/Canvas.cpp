/*
 * Works out a canvas's root, scale, sorting order and graphics. The root, scaler and graphics list
 * are cached against the generation counter of the UISystem; creating, destroying, enabling,
 * disabling or reparenting a canvas bumps it, and the next query that sees a new value gathers
 * again. Reference pixels and the event camera are taken from the root canvas.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

Canvas::Canvas() {
  if (auto* ui = UISystem::Get()) {
    ui->Register(this);
    ui->Bump();
  }
}

Canvas::~Canvas() {
  if (auto* ui = UISystem::Get()) {
    ui->Unregister(this);
    ui->Bump();
  }
}

void Canvas::OnEnable() {
  if (auto* ui = UISystem::Get()) ui->Bump();
}

void Canvas::OnDisable() {
  if (auto* ui = UISystem::Get()) ui->Bump();
}

void Canvas::OnTransformParentChanged() {
  if (auto* ui = UISystem::Get()) ui->Bump();
}

void Canvas::Refresh() const {
  auto* ui = UISystem::Get();
  const std::uint64_t gen = ui ? ui->generation() : 0;
  // Generation 0 means there is no UISystem to report changes, so the cache is not trusted and the
  // walk is repeated.
  if (gen == cacheGeneration_ && gen != 0) return;
  cacheGeneration_ = gen;
  root_ = const_cast<Canvas*>(this);
  for (const Transform* t = transform()->parent(); t; t = t->parent()) {
    // There is no break: each canvas found higher up replaces the one before, so the topmost wins,
    // enabled or not.
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root_ = c;
  }
  scaler_ = GetComponent<CanvasScaler>();
}

void Canvas::SetScaleFactor(float factor) {
  // The comparison also turns NaN into 1.
  scaleFactor_ = factor > 0.0f ? factor : 1.0f;
  if (auto* ui = UISystem::Get()) ui->BumpLayout();
}

void Canvas::SetRenderMode(RenderMode mode) {
  if (mode == renderMode_) return;
  if (auto* ui = UISystem::Get()) ui->Bump();
  auto* rt = GetComponent<RectTransform>();
  if (rt && renderMode_ == RenderMode::ScreenSpaceOverlay && mode == RenderMode::WorldSpace && isRootCanvas()) {
    // The size is read while the canvas is still an overlay. With both anchors on one point the
    // size delta is the size itself, so 1920 x 1080 stays 1920 x 1080.
    const Rect r = rt->rect();
    renderMode_ = mode;
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetSizeDelta(r.size());
    return;
  }
  renderMode_ = mode;
  if (rt) rt->ForceUpdateRectTransforms();
}

void Canvas::SetOverrideSorting(bool v) {
  overrideSorting_ = v;
  if (auto* ui = UISystem::Get()) ui->Bump();
}

void Canvas::SetSortingOrder(int order) { sortingOrder_ = std::clamp(order, -32768, 32767); }

int Canvas::effectiveSortingOrder() const {
  const Canvas* c = this;
  // Climbs until a canvas overrides sorting or has none above it. A nested canvas of order 5
  // without override, under a root of order 2, yields 2.
  while (c && !c->overrideSorting_) {
    const Transform* p = c->transform()->parent();
    Canvas* up = p ? p->gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
    if (!up) break;
    c = up;
  }
  return c ? c->sortingOrder_ : sortingOrder_;
}

bool Canvas::isRootCanvas() const {
  Refresh();
  return root_ == this;
}

Canvas* Canvas::rootCanvas() const {
  Refresh();
  return root_;
}

float Canvas::scaleFactor() const {
  if (renderMode_ == RenderMode::WorldSpace) return 1.0f;
  if (!isRootCanvas()) return rootCanvas()->scaleFactor();
  // isRootCanvas() has just refreshed scaler_, so it is current here.
  if (scaler_ && scaler_->enabled()) return scaler_->ComputeScaleFactor(Screen::width(), Screen::height());
  return scaleFactor_;
}

float Canvas::referencePixelsPerUnit() const {
  Canvas* root = rootCanvas();
  // Each canvas caches its own scaler, and rootCanvas() refreshed only this one's cache.
  root->Refresh();
  if (root->scaler_ && root->scaler_->enabled()) return root->scaler_->referencePixelsPerUnit();
  return 100.0f;
}

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (Camera* c = root->worldCamera()) return c;
  return Camera::main();
}

const std::vector<Ref<Graphic>>& Canvas::graphics() const {
  auto* ui = UISystem::Get();
  const std::uint64_t gen = ui ? ui->generation() : 0;
  if (gen == graphicsGeneration_) return graphics_;
  graphicsGeneration_ = gen;
  graphics_.clear();
  // Pre-order walk, leaving out subtrees that belong to a nested, active and enabled canvas.
  std::vector<const Transform*> stack{transform()};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    GameObject* go = t->gameObject();
    if (t != transform()) {
      if (auto* nested = go->GetComponent<Canvas>(); nested && nested->isActiveAndEnabled()) continue;
    }
    for (Graphic* g : go->GetComponents<Graphic>()) graphics_.emplace_back(g);
    const auto& ch = t->children();
    // Pushed in reverse so that the first child is popped first, which keeps the list in hierarchy
    // order.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  return graphics_;
}

void Canvas::ForceUpdateCanvases() {
  if (auto* ui = UISystem::Get()) ui->LayoutAll();
}

}  // namespace engine
