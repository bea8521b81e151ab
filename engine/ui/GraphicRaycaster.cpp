/*
 * Finds which graphics of one canvas lie under the pointer and appends them to the results,
 * topmost first. Raycast filters the canvas's graphics by cheap flags, rectangle, facing and plane
 * distance, then lets each graphic veto the hit. The survivors are sorted by their place in the
 * hierarchy and numbered by depth.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/math/Plane.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

// The path of sibling indices from the canvas down to `t`.
std::vector<int> SiblingPath(const Transform* t, const Transform* root) {
  // Collected from the leaf upwards and then reversed, leaving out the root's own index: the first
  // child of the canvas's second child gives {1, 0}.
  std::vector<int> path;
  for (; t && t != root; t = t->parent()) path.push_back(t->GetSiblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  return c ? c->eventCamera() : nullptr;
}

bool GraphicRaycaster::isOverlay() const {
  Canvas* c = canvas();
  // The mode is read from the root canvas, so a nested canvas follows the one it sits in.
  return c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled()) return;
  const bool overlay = isOverlay();
  Camera* cam = overlay ? nullptr : eventCamera();
  // A canvas that is not an overlay needs a camera to form the ray; without one nothing is added.
  if (!overlay && !cam) return;
  const Vector2 sp = eventData.position;
  Ray ray;
  if (cam) ray = cam->ScreenPointToRay(Vector3(sp.x, sp.y, 0.0f));

  struct Hit {
    Graphic* graphic;
    float distance;
    Vector3 world;
  };
  std::vector<Hit> hits;
  for (const Ref<Graphic>& ref : c->graphics()) {
    Graphic* g = ref.get();
    // The reference may no longer lead to a live graphic, hence the null test before the flags.
    if (!g || !g->raycastTarget() || !g->isActiveAndEnabled()) continue;
    RectTransform* rt = g->rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, sp, cam)) continue;
    float distance = 0.0f;
    // Overlay hits keep these values: distance 0 and the screen position as the world position.
    Vector3 world(sp.x, sp.y, 0.0f);
    if (cam) {
      const Transform* gt = g->transform();
      const Vector3 normal = gt->rotation() * Vector3::back();
      // Drops graphics facing away from the camera, and edge-on ones where the dot product is 0.
      // With a camera looking along (0, 0, 1), a graphic turned half round about y has forward (0,
      // 0, -1), giving -1.
      if (ignoreReversed_ && Vector3::Dot(cam->transform()->forward(), gt->rotation() * Vector3::forward()) <= 0.0f)
        continue;
      Plane plane(normal, gt->position());
      float enter = 0.0f;
      // The ray must also meet the graphic's plane, as the distance and world point come from that
      // crossing.
      if (!plane.Raycast(ray, enter)) continue;
      distance = enter;
      world = ray.GetPoint(enter);
    }
    if (!g->Raycast(sp, cam)) continue;
    hits.push_back({g, distance, world});
  }
  if (hits.empty()) return;
  // Later in the hierarchy is drawn later, so on top: sort by the current hierarchy order, last first.
  const Transform* root = c->transform();
  if (hits.size() > 1) {
    // Paths are computed once per hit here, so the sort doesn't walk the hierarchy in its
    // comparisons.
    std::vector<std::pair<std::vector<int>, Hit>> keyed;
    keyed.reserve(hits.size());
    for (auto& h : hits) keyed.emplace_back(SiblingPath(h.graphic->transform(), root), h);
    // Vectors compare element by element, and a longer one beats its own prefix: {1, 0} comes
    // before {1}, which comes before {0, 5}. A child thus lands ahead of its parent, and equal
    // paths keep their order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < hits.size(); ++i) hits[i] = keyed[i].second;
  }
  const int order = c->effectiveSortingOrder();
  const int n = static_cast<int>(hits.size());
  for (int i = 0; i < n; ++i) {
    RaycastResult r;
    r.gameObject = hits[static_cast<std::size_t>(i)].graphic->gameObject();
    r.module = this;
    r.distance = hits[static_cast<std::size_t>(i)].distance;
    // Depth ranks the hits of this cast only: three hits get 3, 2 and 1, with the topmost highest.
    r.depth = n - i;
    r.sortingOrder = order;
    r.worldPosition = hits[static_cast<std::size_t>(i)].world;
    r.screenPosition = sp;
    results.push_back(r);
  }
}

}  // namespace engine
