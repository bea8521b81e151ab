#include "engine/core/Transform.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"

namespace engine {
namespace {
std::atomic<std::uint64_t> g_stamp{1};
// Transforms changed since the last TakeChangedTransforms (main thread only).
std::vector<Transform*>& ChangeLog() {
  static std::vector<Transform*> log;
  return log;
}
}  // namespace

Transform::~Transform() {
  if (logIndex_ < 0) return;
  auto& log = ChangeLog();
  Transform* last = log.back();
  log[static_cast<std::size_t>(logIndex_)] = last;
  last->logIndex_ = logIndex_;
  log.pop_back();
}

void Transform::TakeChangedTransforms(std::vector<Transform*>& out) {
  auto& log = ChangeLog();
  for (Transform* t : log) t->logIndex_ = -1;
  out.insert(out.end(), log.begin(), log.end());
  log.clear();
}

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
  auto& v = parent_->children_;
  v.erase(std::find(v.begin(), v.end(), this));
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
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
  auto& v = parent_->children_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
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
  DetachFromParent();
  parent_ = parent;
  GameObject* go = gameObject();
  detail::NoteObjectRepathed(go->GetInstanceID());
  if (parent) {
    parent->children_.push_back(this);
    go->persistent_ = false;
    go->SetSceneHandleRecursive(parent->gameObject()->sceneHandle_);
  }
  if (worldPositionStays) {
    if (parent) {
      localPosition_ = parent->InverseTransformPoint(wp);
      localRotation_ = Quaternion::Inverse(parent->rotation()) * wr;
      Vector3 ps = parent->lossyScale();
      localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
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

void Transform::Invalidate() { MarkChanged(ChangeLog(), g_stamp.fetch_add(1)); }

void Transform::MarkChanged(std::vector<Transform*>& log, std::uint64_t stamp) {
  dirty_ = true;
  hasChanged_ = true;
  stamp_ = stamp;
  if (logIndex_ < 0) {
    logIndex_ = static_cast<std::int64_t>(log.size());
    log.push_back(this);
  }
  for (Transform* ch : children_) ch->MarkChanged(log, stamp);
}

void Transform::Recompute() const {
  if (!dirty_) return;
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    parent_->Recompute();
    world_ = parent_->world_ * local;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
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
  localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
  localRotation_ = localRotation_.normalized();
  Invalidate();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = q.normalized();
  Invalidate();
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  Invalidate();
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  Invalidate();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
  localPosition_ = p;
  localRotation_ = q.normalized();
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

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  Recompute();
  return world_.inverse().MultiplyPoint3x4(p);
}

Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }

Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }

Vector3 Transform::TransformVector(const Vector3& v) const {
  Recompute();
  return world_.MultiplyVector(v);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  Recompute();
  return world_.inverse().MultiplyVector(v);
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Recompute();
  return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
  Recompute();
  return world_.inverse();
}

}  // namespace engine
