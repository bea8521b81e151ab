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
  bool hasChanged() const { return changeStamp() >= changedSince_; }
  void SetHasChanged(bool v) { changedSince_ = v ? 0 : changeStamp() + 1; }
  /// A process-wide counter value taken at the last change of this transform's world pose.
  std::uint64_t changeStamp() const { return dirty_ ? StampFromAbove() : stamp_; }
  /// The newest stamp handed out to any transform: while it stays the same, no world pose changed.
  static std::uint64_t NewestStamp();
  /// Appends every live transform whose world pose changed since the last call (each once) and starts a new log.
  /// It has one reader.
  static void TakeChangedTransforms(std::vector<Transform*>& out);
  /// Watched transforms are the ones an observer keeps a record of; watching is bookkeeping, not part of the pose.
  bool watched() const { return watched_; }
  void SetWatched(bool watched) const;
  /// Appends every live watched transform whose world pose changed since the last call (each once) and starts a
  /// new log. The physics world reads it to re-sync only the colliders that moved; it has one reader.
  static void TakeChangedWatched(std::vector<Transform*>& out);
  /// A process-wide number that changes whenever a transform gains or loses a child or its children are reordered:
  /// a result worked out from a subtree's shape holds while it stays the same (renames aside).
  static std::uint64_t HierarchyVersion();
  /// A process-wide stamp taken at the last change of this transform's subtree: a transform in it gained, lost or
  /// reordered a child, or an object in it was renamed or had a component attached. A stamp is never handed out
  /// twice (a change gives one to the changed transform and its ancestors), so a result worked out from a subtree's
  /// shape, names and components (freed components aside) holds while its top is the same transform with the same
  /// stamp.
  std::uint64_t subtreeStamp() const { return subtreeStamp_; }
  /// Gives this transform and its ancestors a new subtree stamp (renames and attaching call it).
  void NoteSubtreeChanged();
  /// A count of this transform's own changes: it grows whenever its local position, rotation or scale is written
  /// (the same values included) or it is re-parented; a result worked out from the local values holds while it stays.
  std::uint64_t localVersion() const { return localVersion_; }
  ~Transform() override;

 private:
  friend class GameObject;
  friend class ObjectStore;
  void Invalidate();
  /// Marks this transform and its subtree changed with `stamp`, leaving a subtree already waiting for a recompute
  /// as it is unless it holds a watched transform, which is logged.
  void MarkBelow(std::uint64_t stamp);
  /// Moves the subtrees changed since the last flush into the change log; done before the hierarchy changes so that
  /// the log names what the subtrees held when they changed.
  static void FlushChangedRoots();
  /// Appends this transform and what lies below it to the change log, skipping what is logged already.
  void LogSubtree(std::vector<Transform*>& log);
  /// changeStamp() of a transform waiting for a recompute: its own stamp or a newer one of its ancestors.
  std::uint64_t StampFromAbove() const;
  void Recompute() const;
  /// The world matrix's inverse, kept until the world matrix changes; for an affine world matrix only its top three
  /// rows are filled.
  const Matrix4x4& WorldInverseRows() const;
  void DetachFromParent();
  /// A new subtree stamp, never handed out before.
  static std::uint64_t TakeSubtreeStamp();

  // What marking a subtree changed touches comes first, together, in a cache line of its own (up to parent_). A
  // transform waiting for a recompute (dirty_) has its whole subtree waiting too; such a subtree's stamps are
  // resolved from above on reading.
  alignas(64) std::vector<Transform*> children_;
  mutable bool dirty_ = true;
  mutable bool watched_ = false;
  bool rootLogged_ = false;  // in the list of subtrees changed since the last flush
  mutable std::int32_t watchedBelow_ = 0;  // watched transforms in this subtree, this one included
  mutable std::uint64_t stamp_ = 0;  // exact unless dirty_
  std::int64_t logIndex_ = -1;  // place in the change log, or -1
  std::int64_t watchIndex_ = -1;  // place in the watched change log, or -1
  Transform* parent_ = nullptr;
  std::uint64_t changedSince_ = 0;  // hasChanged() holds while changeStamp() is at least this
  Vector3 localPosition_ = Vector3::zero();
  Quaternion localRotation_ = Quaternion::identity();
  Vector3 localScale_ = Vector3::one();
  std::uint64_t localVersion_ = 0;
  std::uint64_t subtreeStamp_ = TakeSubtreeStamp();  // see subtreeStamp()
  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_;
  mutable bool inverseValid_ = false;  // inverse_ belongs to the current world_
  mutable bool basisValid_ = false;  // basis_ belongs to the current local rotation and scale
  mutable float basis_[9] = {};  // the rotation-and-scale columns of the local matrix, column by column
  mutable Matrix4x4 inverse_;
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
