/*
 * Computes an element's rectangle from its anchors, pivot and size, parents first, and keeps the
 * Transform's local position in step with it. UpdateLayout does the work, climbing through
 * ParentRect, and returns the cached rectangle when nothing it reads has changed. Setters call
 * Touch to settle the layout under the old values, write their fields, then call Changed to
 * invalidate and lay out again. Position flows both ways: lastPushed_ tells the layout's own
 * writes from positions set on the Transform by others.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

Vector2 Lerp2(const Vector2& a, const Vector2& b, const Vector2& t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

// The comparison is exact, so the smallest difference from the last written x or y counts as a
// move made from outside.
bool SameXY(const Vector3& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

RectTransform::RectTransform() {
  if (auto* ui = UISystem::Get()) {
    ui->Register(this);
    ui->Bump();
  }
}

RectTransform::~RectTransform() {
  if (auto* ui = UISystem::Get()) {
    ui->Unregister(this);
    ui->Bump();
  }
}

void RectTransform::Touch() {
  // Must run before the caller changes a field: a position set on the Transform is then still
  // adopted under the old anchors and pivot, and an untouched root canvas is stretched before
  // touched_ rules that out.
  UpdateLayout();
  touched_ = true;
}

void RectTransform::Changed() {
  if (auto* ui = UISystem::Get()) ui->BumpLayout();
  UpdateLayout();
}

void RectTransform::SetAnchorMin(const Vector2& v) {
  Touch();
  anchorMin_ = v;
  Changed();
}

void RectTransform::SetAnchorMax(const Vector2& v) {
  Touch();
  anchorMax_ = v;
  Changed();
}

void RectTransform::SetPivot(const Vector2& v) {
  Touch();
  pivot_ = v;
  Changed();
}

Vector2 RectTransform::anchoredPosition() const {
  UpdateLayout();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(const Vector2& v) {
  Touch();
  anchoredPosition_ = v;
  Changed();
}

void RectTransform::SetSizeDelta(const Vector2& v) {
  Touch();
  sizeDelta_ = v;
  Changed();
}

Vector2 RectTransform::offsetMin() const {
  Vector2 ap = anchoredPosition();
  return ap - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
  Vector2 ap = anchoredPosition();
  return ap + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMin(const Vector2& v) {
  Touch();
  // How far the lower-left corner has to move. Taking it off the size and shifting the pivot by
  // its (1 - pivot) share leaves the upper-right corner in place: with size 100, pivot 0.5 and
  // position 0, asking for -40 instead of -50 gives size 90 and position 5, and offsetMax stays
  // 50.
  Vector2 offset = v - (anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_));
  sizeDelta_ -= offset;
  anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
  Changed();
}

void RectTransform::SetOffsetMax(const Vector2& v) {
  Touch();
  Vector2 offset = v - (anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_));
  sizeDelta_ += offset;
  // Growing moves the pivot by its own share of the offset, which leaves the lower-left corner in
  // place.
  anchoredPosition_ += Vector2::Scale(offset, pivot_);
  Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Touch();
  bool drivenRoot = false;
  float scale = 1.0f;
  Rect parent = ParentRect(drivenRoot, scale);
  int i = static_cast<int>(axis);
  float parentSize = i == 0 ? parent.width : parent.height;
  // Solves size = anchor span + sizeDelta: a parent 400 wide with anchors 0.25 and 0.75 spans 200,
  // so asking for 50 stores -150.
  sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
  Changed();
}

Rect RectTransform::rect() const { return UpdateLayout(); }

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = UpdateLayout();
  return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
          Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto corners = GetLocalCorners();
  const Transform* t = transform();
  for (auto& c : corners) c = t->TransformPoint(c);
  return corners;
}

void RectTransform::OnTransformParentChanged() {
  if (auto* ui = UISystem::Get()) ui->Bump();
  Transform* t = transform();
  const Vector3 lp = t->localPosition();
  if (initialized_ && !SameXY(lp, lastPushed_)) {
    // Re-parented keeping the world position: the new local position is the truth, measured in the new parent.
    bool drivenRoot = false;
    float scale = 1.0f;
    Rect parent = ParentRect(drivenRoot, scale);
    if (!drivenRoot) {
      // UpdateLayout would measure the new position from lastAnchorRef_, which belongs to the old
      // parent, so the reference is taken from the new parent here. Recording the position as
      // pushed keeps UpdateLayout from adopting it a second time.
      Vector2 ref = AnchorReference(parent);
      anchoredPosition_ = Vector2(lp.x, lp.y) - ref;
      lastPushed_ = Vector2(lp.x, lp.y);
      lastAnchorRef_ = ref;
    }
  }
  UpdateLayout();
}

RectTransform* RectTransform::ParentRectTransform() const {
  auto* ui = UISystem::Get();
  const Transform* parent = transform()->parent();
  std::uint64_t gen = ui ? ui->generation() : 0;
  if (gen != lookupGeneration_ || parent != lookupParent_) {
    lookupGeneration_ = gen;
    lookupParent_ = parent;
    parentRect_ = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    // The canvas on the element's own object is cached by the same lookup, so CanvasOnObject and
    // ParentRect must call this method before they read canvas_.
    canvas_ = gameObject()->GetComponent<Canvas>();
  }
  return parentRect_;
}

Canvas* RectTransform::CanvasOnObject() const {
  ParentRectTransform();
  return canvas_;
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
  Vector2 anchorPivot = Lerp2(anchorMin_, anchorMax_, pivot_);
  return parentRect.position() + Vector2::Scale(parentRect.size(), anchorPivot);
}

Rect RectTransform::ParentRect(bool& drivenRoot, float& scale) const {
  RectTransform* parent = ParentRectTransform();
  Canvas* canvas = canvas_;
  drivenRoot = canvas && canvas->renderMode() == RenderMode::ScreenSpaceOverlay && canvas->isRootCanvas();
  if (drivenRoot) {
    scale = canvas->scaleFactor();
    // The negated test also catches NaN, and keeps the divisions below from using zero.
    if (!(scale > 0.0f)) scale = 1.0f;
    float w = static_cast<float>(Screen::width()) / scale;
    float h = static_cast<float>(Screen::height()) / scale;
    // Centred on the origin: 1920 x 1080 pixels at scale 2 give 960 x 540 units starting at (-480,
    // -270).
    return Rect(-w / 2.0f, -h / 2.0f, w, h);
  }
  scale = 1.0f;
  return parent ? parent->UpdateLayout() : Rect::zero();
}

const Matrix4x4& RectTransform::worldToLocal() const {
  // Laying out may move the Transform, so it comes before the stamp is read; the other way round,
  // the cached matrix could belong to the old pose.
  UpdateLayout();
  const Transform* t = transform();
  const std::uint64_t stamp = t->changeStamp();
  if (!worldToLocalValid_ || stamp != worldToLocalStamp_) {
    worldToLocal_ = t->worldToLocalMatrix();
    worldToLocalStamp_ = stamp;
    worldToLocalValid_ = true;
  }
  return worldToLocal_;
}

const Rect& RectTransform::UpdateLayout() const {
  auto* ui = UISystem::Get();
  // Within a running layout pass an element is computed once; after that it answers from the
  // cache, even if its Transform has been moved since.
  if (ui && ui->layoutPass() != 0 && pass_ == ui->layoutPass()) return rect_;
  const std::uint64_t version = ui ? ui->layoutVersion() : 0;
  if (version != 0 && validVersion_ == version) {
    // Nothing that the layout reads has changed; only a local position set on the Transform needs a full pass.
    const Vector3 lp = transform()->localPosition();
    if (SameXY(lp, lastPushed_)) return rect_;
  }
  auto* self = const_cast<RectTransform*>(this);

  bool drivenRoot = false;
  float scale = 1.0f;
  const Rect parent = ParentRect(drivenRoot, scale);
  if (drivenRoot && !touched_) {
    // A new screen-space canvas covers its parent (the screen) until told otherwise.
    self->anchorMin_ = Vector2::zero();
    self->anchorMax_ = Vector2::one();
    self->sizeDelta_ = Vector2::zero();
    anchoredPosition_ = Vector2::zero();
    self->touched_ = true;
    // These fields changed without going through a setter, so layouts computed from the old values
    // must be invalidated.
    if (ui) ui->BumpLayout();
  }
  Transform* t = transform();
  const Vector3 lp = t->localPosition();
  if (!drivenRoot) {
    // Adopt a local position set on the Transform directly (or present before this component existed).
    if (!initialized_) {
      anchoredPosition_ = Vector2(lp.x, lp.y) - AnchorReference(parent);
    } else if (!SameXY(lp, lastPushed_)) {
      // Measured from the reference in force when the position was last written, so a parent
      // resized since then does not count as part of the move. With the reference at -960, a local
      // x of -900 becomes an anchored x of 60.
      anchoredPosition_ = Vector2(lp.x, lp.y) - lastAnchorRef_;
    }
  }
  initialized_ = true;
  // The fitter receives the element itself to modify, so it runs before the reference point and
  // size are read from the fields.
  if (fitter_ && fitter_->isActiveAndEnabled()) fitter_->Drive(*self, parent.size());
  const Vector2 ref = AnchorReference(parent);

  const Vector2 size = Vector2::Scale(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
  // The pivot is the local origin: a 200 x 100 element with pivot (0.5, 0.5) starts at (-100,
  // -50).
  rect_ = Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
  const Vector2 local = ref + anchoredPosition_;

  if (drivenRoot) {
    // Canvas units count from the screen's centre; scaling turns them into pixels and half the
    // screen moves the origin to the lower-left corner.
    const Vector3 world(static_cast<float>(Screen::width()) / 2.0f + local.x * scale,
                        static_cast<float>(Screen::height()) / 2.0f + local.y * scale, 0.0f);
    if (Transform* p = t->parent()) {
      if (t->position() != world) t->SetPosition(world);
      if (t->rotation() != Quaternion::identity()) t->SetRotation(Quaternion::identity());
      Vector3 ps = p->lossyScale();
      // Dividing by the parent's scale leaves the canvas's own scale in world space: 2 under a
      // parent scaled by 4 becomes 0.5. A zero parent scale is not divided by.
      Vector3 s(ps.x != 0 ? scale / ps.x : scale, ps.y != 0 ? scale / ps.y : scale, ps.z != 0 ? scale / ps.z : scale);
      if (t->localScale() != s) t->SetLocalScale(s);
    } else {
      const Vector3 cur = t->localPosition();
      if (cur.x != world.x || cur.y != world.y || cur.z != 0.0f) t->SetLocalPosition(world);
      if (!(t->localRotation() == Quaternion::identity())) t->SetLocalRotation(Quaternion::identity());
      const Vector3 s(scale, scale, scale);
      const Vector3 cs = t->localScale();
      if (cs.x != s.x || cs.y != s.y || cs.z != s.z) t->SetLocalScale(s);
    }
  } else if (!SameXY(lp, local)) {
    t->SetLocalPosition(Vector3(local.x, local.y, lp.z));
  }
  // A driven root was placed in world terms, so the position the Transform now reports is
  // recorded; storing `local` would make the next call take it for an outside move.
  lastPushed_ = drivenRoot ? Vector2(t->localPosition().x, t->localPosition().y) : local;
  lastAnchorRef_ = ref;
  pass_ = ui ? ui->layoutPass() : 0;
  // Read again rather than reusing `version`, because the stretch above may have bumped it.
  validVersion_ = ui ? ui->layoutVersion() : 0;
  return rect_;
}

}  // namespace engine
