#pragma once
// engine::Transform: position, rotation and scale in a parent/child hierarchy. World values are cached and
// recomputed after any change to the transform or an ancestor; changeStamp() tells observers (physics) that the
// world pose may have moved.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

/// Whether a translation or rotation is in world or local space.
enum class Space { World = 0, Self = 1 };

class Transform final : public Component {
 public:
  std::string_view TypeName() const override { return "Transform"; }

  Transform* parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world pose is kept, else the local values are.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  /// A descendant by relative path "a/b" (inactive children included), or nullptr.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  /// True when this is `other` or lies below it.
  bool IsChildOf(const Transform* other) const;
  const std::vector<Transform*>& children() const { return children_; }

  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);
  /// World scale, ignoring any skew.
  Vector3 lossyScale() const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  /// Rotates so that forward points along `direction`.
  void SetForward(const Vector3& direction);

  void Translate(const Vector3& translation, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  /// Rotation only.
  Vector3 TransformDirection(const Vector3& d) const;
  Vector3 InverseTransformDirection(const Vector3& d) const;
  /// Rotation and scale.
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  /// Set whenever the transform's world pose changes; game code may clear it.
  bool hasChanged() const { return hasChanged_; }
  void SetHasChanged(bool v) { hasChanged_ = v; }
  /// A process-wide counter value taken at the last change of this transform's world pose.
  std::uint64_t changeStamp() const { return stamp_; }
  /// Appends every live transform whose world pose changed since the last call (each once) and starts a new log.
  /// The physics world reads it to re-sync only the colliders that moved; it has one reader.
  static void TakeChangedTransforms(std::vector<Transform*>& out);
  /// A process-wide number that changes whenever a transform gains or loses a child or its children are reordered:
  /// a result worked out from a subtree's shape holds while it stays the same (renames aside).
  static std::uint64_t HierarchyVersion();
  ~Transform() override;

 private:
  friend class GameObject;
  friend class ObjectStore;
  void Invalidate();
  /// Marks this transform and its subtree changed with `stamp`, logging the ones not yet in `log`.
  void MarkChanged(std::vector<Transform*>& log, std::uint64_t stamp);
  void Recompute() const;
  /// The world matrix's inverse; for an affine world matrix only its top three rows are filled.
  Matrix4x4 WorldInverseRows() const;
  void DetachFromParent();

  // What marking a subtree changed touches comes first, together.
  std::vector<Transform*> children_;
  mutable bool dirty_ = true;
  bool hasChanged_ = true;
  std::uint64_t stamp_ = 0;
  std::int64_t logIndex_ = -1;  // place in the change log, or -1
  Transform* parent_ = nullptr;
  Vector3 localPosition_ = Vector3::zero();
  Quaternion localRotation_ = Quaternion::identity();
  Vector3 localScale_ = Vector3::one();
  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_;
};

}  // namespace engine

namespace engine {

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  const bool fromMarked = IsDestroyed();
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!includeInactive && !go->activeInHierarchy()) continue;
    if (auto* c = go->FirstOwn<T>(fromMarked)) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const {
  const bool fromMarked = IsDestroyed();
  std::vector<T*> out;
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!includeInactive && !go->activeInHierarchy()) continue;
    go->AppendOwn(out, fromMarked);
  }
  return out;
}

}  // namespace engine
