#include "engine/core/Transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"

namespace engine {
namespace {
std::atomic<std::uint64_t> g_stamp{1};
std::uint64_t g_hierarchyVersion = 1;  // main thread only, as the hierarchy
std::uint64_t g_subtreeStamp = 0;      // main thread only, as the hierarchy
// Transforms changed since the last TakeChangedTransforms (main thread only): the log proper, and the transforms
// changed since the last flush whose subtrees are still to be appended to it.
std::vector<Transform*>& ChangeLog() {
  static std::vector<Transform*> log;
  return log;
}
std::vector<Transform*>& ChangedRoots() {
  static std::vector<Transform*> roots;
  return roots;
}
// Watched transforms changed since the last TakeChangedWatched (main thread only).
std::vector<Transform*>& WatchLog() {
  static std::vector<Transform*> log;
  return log;
}

bool IsAffine(const Matrix4x4& m) { return m.m30 == 0.0f && m.m31 == 0.0f && m.m32 == 0.0f && m.m33 == 1.0f; }

/// Four floats worked on at once; each lane rounds as the scalar operation would.
using Lanes = float __attribute__((vector_size(16)));
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "a matrix is its 16 floats, column by column");

Lanes Column(const Matrix4x4& m, int c) {
  Lanes v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&m) + c * sizeof(Lanes), sizeof(Lanes));
  return v;
}

void SetColumn(Matrix4x4& m, int c, const Lanes& v) {
  std::memcpy(reinterpret_cast<unsigned char*>(&m) + c * sizeof(Lanes), &v, sizeof(Lanes));
}

/// The rotation-and-scale columns of TRS(p, q, s), as Matrix4x4::TRS computes them.
void LocalBasis(const Quaternion& q, const Vector3& s, float (&b)[9]) {
  const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
  const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
  const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
  const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
  b[0] = (1.0f - (yy + zz)) * s.x, b[1] = (xy + wz) * s.x, b[2] = (xz - wy) * s.x;
  b[3] = (xy - wz) * s.y, b[4] = (1.0f - (xx + zz)) * s.y, b[5] = (yz + wx) * s.y;
  b[6] = (xz + wy) * s.z, b[7] = (yz - wx) * s.z, b[8] = (1.0f - (xx + yy)) * s.z;
}

/// parent * TRS(p, q, s) for an affine parent, from the local basis of q and s, without building the local
/// matrix: the same products and sums in the same order as operator*, less the terms that multiply the zeros of
/// the bottom rows, a column at a time.
void ComposeAffine(const Matrix4x4& a, const Vector3& p, const float (&b)[9], Matrix4x4& r) {
  const Lanes a0 = Column(a, 0), a1 = Column(a, 1), a2 = Column(a, 2), a3 = Column(a, 3);
  SetColumn(r, 0, a0 * b[0] + a1 * b[1] + a2 * b[2]);
  SetColumn(r, 1, a0 * b[3] + a1 * b[4] + a2 * b[5]);
  SetColumn(r, 2, a0 * b[6] + a1 * b[7] + a2 * b[8]);
  SetColumn(r, 3, a0 * p.x + a1 * p.y + a2 * p.z + a3);
  r.m30 = r.m31 = r.m32 = 0.0f;
  r.m33 = 1.0f;
}

/// a * b as Quaternion's operator* computes it, four lanes at once: each lane sums the same four products in the
/// same order (a subtracted product is added negated, which rounds alike).
Quaternion ComposeRotation(const Quaternion& a, const Quaternion& b) {
  using Mask = int __attribute__((vector_size(16)));
  const Lanes va = {a.x, a.y, a.z, a.w};
  const Lanes vb = {b.x, b.y, b.z, b.w};
  const Lanes w1 = __builtin_shuffle(va, Mask{3, 3, 3, 3});
  const Lanes b1 = __builtin_shuffle(va, Mask{0, 1, 2, 0}) * __builtin_shuffle(vb, Mask{3, 3, 3, 0});
  const Lanes c1 = __builtin_shuffle(va, Mask{1, 2, 0, 1}) * __builtin_shuffle(vb, Mask{2, 0, 1, 1});
  const Lanes d1 = __builtin_shuffle(va, Mask{2, 0, 1, 2}) * __builtin_shuffle(vb, Mask{1, 2, 0, 2});
  const Lanes sign = {1.0f, 1.0f, 1.0f, -1.0f};
  const Lanes r = ((w1 * vb + b1 * sign) + c1 * sign) - d1;
  return {r[0], r[1], r[2], r[3]};
}

/// The top three rows of inverse() for an affine matrix: the same cofactors in double, less the terms that
/// multiply the bottom row's zeros (the bottom row is not needed to map points and vectors).
Matrix4x4 AffineInverseRows(const Matrix4x4& source) {
  const double m0 = source.m00, m1 = source.m10, m2 = source.m20;
  const double m4 = source.m01, m5 = source.m11, m6 = source.m21;
  const double m8 = source.m02, m9 = source.m12, m10 = source.m22;
  const double m12 = source.m03, m13 = source.m13, m14 = source.m23;
  const double inv0 = m5 * m10 - m9 * m6;
  const double inv4 = -m4 * m10 + m8 * m6;
  const double inv8 = m4 * m9 - m8 * m5;
  const double inv12 =
      -m4 * m9 * m14 + m4 * m10 * m13 + m8 * m5 * m14 - m8 * m6 * m13 - m12 * m5 * m10 + m12 * m6 * m9;
  const double inv1 = -m1 * m10 + m9 * m2;
  const double inv5 = m0 * m10 - m8 * m2;
  const double inv9 = -m0 * m9 + m8 * m1;
  const double inv13 =
      m0 * m9 * m14 - m0 * m10 * m13 - m8 * m1 * m14 + m8 * m2 * m13 + m12 * m1 * m10 - m12 * m2 * m9;
  const double inv2 = m1 * m6 - m5 * m2;
  const double inv6 = -m0 * m6 + m4 * m2;
  const double inv10 = m0 * m5 - m4 * m1;
  const double inv14 =
      -m0 * m5 * m14 + m0 * m6 * m13 + m4 * m1 * m14 - m4 * m2 * m13 - m12 * m1 * m6 + m12 * m2 * m5;
  const double det = m0 * inv0 + m1 * inv4 + m2 * inv8;
  Matrix4x4 r;
  if (det == 0.0 || !std::isfinite(det)) return r;
  const double invDet = 1.0 / det;
  const auto f = [invDet](double v) { return static_cast<float>(v * invDet); };
  r.m00 = f(inv0), r.m10 = f(inv1), r.m20 = f(inv2);
  r.m01 = f(inv4), r.m11 = f(inv5), r.m21 = f(inv6);
  r.m02 = f(inv8), r.m12 = f(inv9), r.m22 = f(inv10);
  r.m03 = f(inv12), r.m13 = f(inv13), r.m23 = f(inv14);
  return r;
}
}  // namespace

Transform::~Transform() {
  // The log names the transform's place as it stood; the subtrees still to be appended are appended first.
  FlushChangedRoots();
  // Out of each log it is in (`index` holds its place there, or -1): the last entry takes its place.
  const auto leave = [this](std::vector<Transform*>& log, std::int64_t Transform::*index) {
    const std::int64_t at = this->*index;
    if (at < 0) return;
    Transform* last = log.back();
    log[static_cast<std::size_t>(at)] = last;
    last->*index = at;
    log.pop_back();
  };
  leave(ChangeLog(), &Transform::logIndex_);
  leave(WatchLog(), &Transform::watchIndex_);
}

void Transform::FlushChangedRoots() {
  auto& roots = ChangedRoots();
  if (roots.empty()) return;
  auto& log = ChangeLog();
  for (Transform* r : roots) {
    r->rootLogged_ = false;
    r->LogSubtree(log);
  }
  roots.clear();
}

void Transform::LogSubtree(std::vector<Transform*>& log) {
  // A logged transform had its whole subtree logged with it, and a child joining later logs itself.
  if (logIndex_ >= 0) return;
  logIndex_ = static_cast<std::int64_t>(log.size());
  log.push_back(this);
  for (Transform* ch : children_) ch->LogSubtree(log);
}

void Transform::TakeChangedTransforms(std::vector<Transform*>& out) {
  FlushChangedRoots();
  auto& log = ChangeLog();
  for (Transform* t : log) t->logIndex_ = -1;
  out.insert(out.end(), log.begin(), log.end());
  log.clear();
}

void Transform::TakeChangedWatched(std::vector<Transform*>& out) {
  auto& log = WatchLog();
  for (Transform* t : log) t->watchIndex_ = -1;
  out.insert(out.end(), log.begin(), log.end());
  log.clear();
}

void Transform::SetWatched(bool watched) const {
  if (watched_ == watched) return;
  watched_ = watched;
  const std::int32_t d = watched ? 1 : -1;
  for (const Transform* t = this; t; t = t->parent_) t->watchedBelow_ += d;
}

std::uint64_t Transform::NewestStamp() { return g_stamp.load() - 1; }

std::uint64_t Transform::StampFromAbove() const {
  std::uint64_t s = stamp_;
  for (const Transform* p = parent_; p; p = p->parent_) {
    s = std::max(s, p->stamp_);
    if (!p->dirty_) break;  // a transform not waiting for a recompute holds its exact stamp
  }
  return s;
}

std::uint64_t Transform::HierarchyVersion() { return g_hierarchyVersion; }

std::uint64_t Transform::TakeSubtreeStamp() { return ++g_subtreeStamp; }

void Transform::NoteSubtreeChanged() {
  const std::uint64_t stamp = TakeSubtreeStamp();
  for (Transform* t = this; t; t = t->parent_) t->subtreeStamp_ = stamp;
}

namespace {
// `parent` gained, lost or reordered a child: both the process-wide hierarchy version and its subtree stamps move.
void NoteChildrenChanged(Transform* parent) {
  ++g_hierarchyVersion;
  parent->NoteSubtreeChanged();
}
}  // namespace

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* ch : cur->children_) {
      if (!ch->gameObject()->IsDestroyed() && ch->gameObject()->name() == seg) {
        next = ch;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    // Roots: position among the scene's roots in creation order.
    auto roots = gameObject()->scene().GetRootGameObjects();
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (roots[i] == gameObject()) return static_cast<int>(i);
    return 0;
  }
  auto& v = parent_->children_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  FlushChangedRoots();
  auto& v = parent_->children_;
  v.erase(std::find(v.begin(), v.end(), this));
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
  NoteChildrenChanged(parent_);
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  FlushChangedRoots();
  if (dirty_) stamp_ = StampFromAbove();  // the stamps below no longer see the ancestors
  if (watchedBelow_ != 0) {
    for (Transform* t = parent_; t; t = t->parent_) t->watchedBelow_ -= watchedBelow_;
  }
  auto& v = parent_->children_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  NoteChildrenChanged(parent_);
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) {
    Log::Error("Can't make a transform the child of its own descendant.", gameObject());
    return;
  }
  if (parent && parent->gameObject()->IsDestroyed()) return;
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  FlushChangedRoots();
  DetachFromParent();
  parent_ = parent;
  GameObject* go = gameObject();
  detail::NoteObjectRepathed(go->GetInstanceID());
  if (parent) {
    parent->children_.push_back(this);
    if (watchedBelow_ != 0) {
      for (Transform* t = parent; t; t = t->parent_) t->watchedBelow_ += watchedBelow_;
    }
    NoteChildrenChanged(parent);
    go->persistent_ = false;
    go->SetSceneHandleRecursive(parent->gameObject()->sceneHandle_);
  }
  if (worldPositionStays) {
    if (parent) {
      localPosition_ = parent->InverseTransformPoint(wp);
      localRotation_ = Quaternion::Inverse(parent->rotation()) * wr;
      basisValid_ = false;
      Vector3 ps = parent->lossyScale();
      localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
      basisValid_ = false;
    }
  }
  Invalidate();
  if (auto* app = Application::Current()) app->store().UpdateActivation(go);
  std::vector<Component*> comps;
  std::function<void(Transform*)> walk = [&](Transform* t) {
    for (Component* c : t->gameObject()->components()) comps.push_back(c);
    for (Transform* ch : t->children_) walk(ch);
  };
  walk(this);
  for (Component* c : comps) {
    if (c->IsDestroyed()) continue;
    try {
      c->OnTransformParentChanged();
    } catch (...) {
      Log::CurrentException("OnTransformParentChanged", c);
    }
  }
}

void Transform::Invalidate() {
  ++localVersion_;  // every write of the local values ends here
  const std::uint64_t stamp = g_stamp.fetch_add(1);
  if (logIndex_ < 0 && !rootLogged_) {
    rootLogged_ = true;
    ChangedRoots().push_back(this);
  }
  MarkBelow(stamp);
}

void Transform::MarkBelow(std::uint64_t stamp) {
  dirty_ = true;
  stamp_ = stamp;
  if (watched_ && watchIndex_ < 0) {
    auto& log = WatchLog();
    watchIndex_ = static_cast<std::int64_t>(log.size());
    log.push_back(this);
  }
  // A child already waiting for a recompute has its whole subtree waiting: its stamps resolve to this change's
  // from above, and only a watched transform below needs a visit to be logged.
  for (Transform* ch : children_) {
    if (!ch->dirty_ || ch->watchedBelow_ != 0) ch->MarkBelow(stamp);
  }
}

void Transform::Recompute() const {
  if (!dirty_) return;
  if (parent_) {
    parent_->Recompute();
    if (IsAffine(parent_->world_)) {
      if (!basisValid_) {
        LocalBasis(localRotation_, localScale_, basis_);
        basisValid_ = true;
      }
      ComposeAffine(parent_->world_, localPosition_, basis_, world_);
    } else {
      world_ = parent_->world_ * Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    }
    worldRotation_ = ComposeRotation(parent_->worldRotation_, localRotation_);
    stamp_ = std::max(stamp_, parent_->stamp_);
  } else {
    world_ = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    worldRotation_ = localRotation_;
  }
  inverseValid_ = false;
  dirty_ = false;
}

Vector3 Transform::position() const {
  Recompute();
  return world_.MultiplyPoint3x4(Vector3::zero());
}

void Transform::SetPosition(const Vector3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Invalidate();
}

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  Invalidate();
}

Quaternion Transform::rotation() const {
  Recompute();
  return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
  localRotation_ = parent_ ? ComposeRotation(Quaternion::Inverse(parent_->rotation()), q) : q;
  localRotation_ = localRotation_.normalized();
  basisValid_ = false;
  Invalidate();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = q.normalized();
  basisValid_ = false;
  Invalidate();
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  basisValid_ = false;
  Invalidate();
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = (parent_ ? ComposeRotation(Quaternion::Inverse(parent_->rotation()), q) : q).normalized();
  basisValid_ = false;
  Invalidate();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
  localPosition_ = p;
  localRotation_ = q.normalized();
  basisValid_ = false;
  Invalidate();
}

void Transform::SetForward(const Vector3& direction) { SetRotation(Quaternion::LookRotation(direction)); }

void Transform::Translate(const Vector3& t, Space relativeTo) {
  if (relativeTo == Space::World) {
    SetPosition(position() + t);
  } else {
    SetPosition(position() + TransformDirection(t));
  }
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * q);
  } else {
    Quaternion r = rotation();
    SetRotation(r * (Quaternion::Inverse(r) * q * r));
  }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  } else {
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
  }
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 dir = target - position();
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  Recompute();
  return world_.MultiplyPoint3x4(p);
}

const Matrix4x4& Transform::WorldInverseRows() const {
  Recompute();
  if (!inverseValid_) {
    inverse_ = IsAffine(world_) ? AffineInverseRows(world_) : world_.inverse();
    inverseValid_ = true;
  }
  return inverse_;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return WorldInverseRows().MultiplyPoint3x4(p); }

Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }

Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }

Vector3 Transform::TransformVector(const Vector3& v) const {
  Recompute();
  return world_.MultiplyVector(v);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const { return WorldInverseRows().MultiplyVector(v); }

Matrix4x4 Transform::localToWorldMatrix() const {
  Recompute();
  return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
  Recompute();
  return world_.inverse();
}

}  // namespace engine
