#pragma once
// engine::Component and engine::Behaviour: what lives on a game object. The lifecycle (Awake, OnEnable, Start,
// FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy) follows the usual engine order; see Application.h for the
// frame and GameObject.h for builds.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/FieldMacros.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Collision;
class ControllerColliderHit;
class Routine;
class RoutineHandle;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  /// The game object this component is on (never null while the component exists).
  GameObject* gameObject() const { return gameObject_; }
  /// The game object's transform.
  Transform* transform() const;
  /// The game object's tag test.
  bool CompareTag(std::string_view tag) const;

  /// Companion lookups on the same object (see GameObject).
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  /// Per-type execution order (ZOR_EXECUTION_ORDER); lower runs first.
  virtual int ExecutionOrder() const { return 0; }
  /// True when the type declared a field table (ZOR_FIELDS); cloning requires one.
  virtual bool HasFieldTable() const { return false; }
  /// Copies the declared fields of `other` (same type), remapping references through `map`.
  virtual void CopyFieldsFrom(const Component& other, const CloneMap& map);
  /// A new, empty component of the same type (ZOR_COMPONENT).
  virtual std::unique_ptr<Component> CreateSameType() const { return nullptr; }
  std::string_view TypeName() const override { return "Component"; }

  /// Whether the component takes part in updates (always true for a plain Component; see Behaviour).
  bool enabledFlag() const { return enabled_; }
  /// True when enabled and the game object is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Lifecycle callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() { wantsFixedUpdate_ = false; }
  virtual void Update() { wantsUpdate_ = false; }
  virtual void LateUpdate() { wantsLateUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Physics callbacks: delivered to components on the object whether enabled or not.
  virtual void OnCollisionEnter(const Collision&) { wantsCollisions_ &= ~kCollisionEnter; }
  virtual void OnCollisionStay(const Collision&) { wantsCollisions_ &= ~kCollisionStay; }
  virtual void OnCollisionExit(const Collision&) { wantsCollisions_ &= ~kCollisionExit; }
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnControllerColliderHit(const ControllerColliderHit&) { wantsControllerHits_ = false; }
  // Animation: called during the animation step for each IK-enabled layer.
  virtual void OnAnimatorIK(int /*layer*/) { wantsAnimatorIK_ = false; }
  // Application notifications.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  // Hierarchy notifications.
  virtual void OnTransformParentChanged() {}

  /// Starts a routine bound to this component; runs synchronously up to its first wait. On an inactive object it
  /// starts nothing, warns and returns an empty handle.
  RoutineHandle StartCoroutine(Routine routine);
  /// Stops one routine started by this component.
  void StopCoroutine(const RoutineHandle& handle);
  /// Stops every routine started by this component.
  void StopAllCoroutines();

 protected:
  /// Copies the base state (the enabled flag) during cloning; called by ZOR_FIELDS.
  void CopyBaseFields(const Component& other, const CloneMap& map);
  /// Sets the enabled flag with the OnEnable/OnDisable transitions (Behaviour exposes it).
  void SetEnabledInternal(bool enabled);
  /// Makes this component's attaching, enabling, disabling and destruction, and its object's activity changes and
  /// moves, advance ComponentStateVersion (renderers call it from their constructor).
  void CountInStateVersion() { stateVersioned_ = true; }

 private:
  friend class GameObject;
  friend class ObjectStore;
  friend class Application;
  friend class CharacterController;  // skips objects whose components do not handle its hits
  friend class PhysicsWorld;         // skips objects whose components do not handle a collision callback
  friend class Animator;             // skips components that do not handle the IK callback
  /// Whether a component on `go` may handle controller hits (none has yet shown that it ignores them).
  static bool AnyWantsControllerHits(const GameObject& go);
  // The collision callbacks, as bits of wantsCollisions_.
  static constexpr unsigned char kCollisionEnter = 1, kCollisionStay = 2, kCollisionExit = 4;
  /// Whether a component on `go` may handle the collision callbacks of `bit` (none has yet shown that it ignores
  /// them).
  static bool AnyWantsCollision(const GameObject& go, unsigned char bit);
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool started_ = false;
  bool inUpdateLists_ = false;
  bool wantsFixedUpdate_ = true;
  bool wantsUpdate_ = true;
  bool wantsLateUpdate_ = true;
  bool wantsControllerHits_ = true;
  bool wantsAnimatorIK_ = true;
  unsigned char wantsCollisions_ = kCollisionEnter | kCollisionStay | kCollisionExit;
  bool freed_ = false;
  bool stateVersioned_ = false;  // see CountInStateVersion
  int order_ = 0;
  int typeSlot_ = -1;  // the dynamic type's slot in the lookup cast caches, taken on first lookup
};

/// A component that can be enabled and disabled.
class Behaviour : public Component {
 public:
  /// Whether the behaviour is enabled.
  bool enabled() const { return enabledFlag(); }
  /// Enables or disables it: OnEnable/OnDisable run when the object is active and the behaviour has awoken.
  void SetEnabled(bool enabled) { SetEnabledInternal(enabled); }
  std::string_view TypeName() const override { return "Behaviour"; }
};

}  // namespace engine

#include "engine/core/GameObject.h"
