/*
 * Keeps a graphic's colour and finds its rectangle and canvas lazily. Construction, destruction
 * and reparenting call Bump on the UISystem, and Refresh repeats the lookup when the generation
 * number differs from the one it last saw.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISystem.h"

namespace engine {

Graphic::Graphic() {
  if (auto* ui = UISystem::Get()) ui->Bump();
}

Graphic::~Graphic() {
  if (auto* ui = UISystem::Get()) ui->Bump();
}

void Graphic::OnTransformParentChanged() {
  if (auto* ui = UISystem::Get()) ui->Bump();
}

void Graphic::CrossFadeColor(const Color& target, float /*duration*/, bool /*ignoreTimeScale*/, bool useAlpha) {
  tint_ = useAlpha ? target : target.WithAlpha(tint_.a);
}

Color Graphic::drawnColor() const {
  // Alphas multiply too: base 0.8, tint 0.5 and groups 0.5 draw at 0.2.
  Color c = color_ * tint_;
  c.a *= CanvasGroup::CombinedAlpha(gameObject());
  return c;
}

void Graphic::Refresh() const {
  auto* ui = UISystem::Get();
  const std::uint64_t gen = ui ? ui->generation() : 0;
  // Generation 0 stands for no UISystem and never counts as cached, so without one each call
  // searches again.
  if (gen == cacheGeneration_ && gen != 0) return;
  cacheGeneration_ = gen;
  rect_ = GetComponent<RectTransform>();
  canvas_ = nullptr;
  for (const Transform* t = transform(); t; t = t->parent()) {
    auto* c = t->gameObject()->GetComponent<Canvas>();
    // A disabled or inactive canvas is passed over and the search goes on to its ancestors.
    if (c && c->isActiveAndEnabled()) {
      canvas_ = c;
      break;
    }
  }
}

RectTransform* Graphic::rectTransform() const {
  Refresh();
  return rect_;
}

Canvas* Graphic::canvas() const {
  Refresh();
  return canvas_;
}

bool Graphic::Raycast(const Vector2& /*screenPoint*/, const Camera* /*eventCamera*/) const {
  return isActiveAndEnabled() && CanvasGroup::AllowsRaycasts(gameObject());
}

}  // namespace engine
