#pragma once
// engine::Animator: plays an AnimatorController on its object. Each frame's presentation step advances every enabled
// animator on an active object: per layer, transitions whose conditions hold start (consuming their triggers),
// cross-fades run for their fixed duration and then make their target the current state, and normalised time
// advances by speed over length. Then, for each IK-enabled layer in order, OnAnimatorIK(layer) is called on the
// enabled components of the animator's object; IK goals set during the pass are recorded, and bone local-rotation
// overrides set during the pass are applied to the bones after it and then cleared. An animator whose culling mode
// asks for it stops writing bones (or stops entirely) while no camera sees the box round its renderers.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorStateInfo.h"
#include "engine/anim/Avatar.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Renderer;
class RendererVisibility;
class Transform;

/// What an animator does in a presentation step while it is out of view (see Animator::InView).
enum class AnimatorCullingMode {
  AlwaysAnimate = 0,         ///< animates regardless
  CullUpdateTransforms = 1,  ///< keeps time (layers, fades, transitions) but runs no IK pass and writes no bones
  CullCompletely = 2         ///< stops entirely: time stands still, no IK pass, no bones written
};

/// Which clock an animator runs on.
enum class AnimatorUpdateMode {
  Normal = 0,          ///< scaled frame time
  AnimatePhysics = 1,  ///< scaled frame time (the physics step's rate is not modelled headless)
  UnscaledTime = 3     ///< unscaled frame time
};

class Animator final : public Behaviour {
  ZOR_COMPONENT(Animator)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// A stable 32-bit hash of a name, for parameters and states.
  static int StringToHash(std::string_view name);

  /// The controller played (null: none; the animator then does nothing).
  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
  /// Assigns (or, with null, clears) the controller: every layer restarts at its default state and the parameters
  /// take their defaults.
  void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);
  /// Loads a controller by resource path and assigns it; false (controller unchanged, warning logged) when missing.
  bool LoadController(std::string_view path);
  /// True with a controller.
  bool isInitialized() const { return controller_ != nullptr; }
  /// Restarts every layer at its default state and resets parameters and weights.
  void Rebind();

  const std::shared_ptr<Avatar>& avatar() const { return avatar_; }
  void SetAvatar(std::shared_ptr<Avatar> avatar) { avatar_ = std::move(avatar); }
  /// True with a humanoid avatar.
  bool isHuman() const { return avatar_ && avatar_->isHuman(); }
  /// The transform playing a humanoid bone: the first descendant (this object included, inactive ones too,
  /// hierarchy order) named as the avatar maps it; null when not humanoid or the rig lacks it.
  Transform* GetBoneTransform(HumanBodyBones bone) const;

  bool applyRootMotion() const { return applyRootMotion_; }
  void SetApplyRootMotion(bool v) { applyRootMotion_ = v; }
  AnimatorCullingMode cullingMode() const { return cullingMode_; }
  void SetCullingMode(AnimatorCullingMode m) { cullingMode_ = m; }
  AnimatorUpdateMode updateMode() const { return updateMode_; }
  void SetUpdateMode(AnimatorUpdateMode m) { updateMode_ = m; }
  /// Playback speed multiplier (1 by default).
  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }

  int layerCount() const { return static_cast<int>(layers_.size()); }
  /// The layer's name (empty outside the range).
  std::string GetLayerName(int layer) const;
  /// The index of the layer with this name, or -1.
  int GetLayerIndex(std::string_view name) const;
  /// The layer's weight (the base layer always weighs 1; 0 outside the range).
  float GetLayerWeight(int layer) const;
  /// Sets a layer's weight, clamped to [0, 1]; ignored for the base layer and outside the range.
  void SetLayerWeight(int layer, float weight);

  /// True when the layer has a state whose full path or short name hashes to `stateHash`.
  bool HasState(int layer, int stateHash) const;
  /// Switches at once to a state (by full path or short name; layer -1: the first layer that has it), at the given
  /// normalised time. An unknown state is ignored with a warning, logged once per animator and state name (again
  /// after the controller changes).
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
  void Play(int stateHash, int layer = -1, float normalizedTime = 0.0f);
  /// Fades to a state over `fixedDuration` seconds; once they pass, the state is current. A duration of 0 or less
  /// switches at once. A fade to the state already being faded to keeps going. Unknown states: ignored with one
  /// warning per animator and state name, as for Play.
  void CrossFadeInFixedTime(std::string_view stateName, float fixedDuration, int layer = -1,
                            float fixedTimeOffset = 0.0f);
  void CrossFadeInFixedTime(int stateHash, float fixedDuration, int layer = -1, float fixedTimeOffset = 0.0f);
  /// Fades over a fraction of the current state's length.
  void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1);
  /// The state the layer plays.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  /// The state the layer fades to (invalid when not fading).
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;

  // Parameters, by name or by StringToHash of the name. Unknown names (or wrong types) warn once per name.
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int id) const;
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
  void SetFloat(int id, float value) { SetFloat(id, value, {}); }
  /// Moves the float towards `value` with a critically damped spring of `dampTime` over `deltaTime` (dampTime <= 0
  /// sets it at once).
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int id) const;
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
  void SetBool(int id, bool value) { SetBool(id, value, {}); }
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  int GetInteger(int id) const;
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value, name); }
  void SetInteger(int id, int value) { SetInteger(id, value, {}); }
  /// Sets a trigger; it stays set until a transition that uses it is taken, or ResetTrigger.
  void SetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), true, name); }
  void SetTrigger(int id) { SetTriggerValue(id, true, {}); }
  void ResetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), false, name); }
  void ResetTrigger(int id) { SetTriggerValue(id, false, {}); }
  /// True while the trigger is set.
  bool IsTriggerSet(std::string_view name) const;
  /// True when the controller has a parameter with this name.
  bool HasParameter(std::string_view name) const;
  int parameterCount() const { return static_cast<int>(params_.size()); }

  // IK (normally set from OnAnimatorIK); recorded as last set.
  void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  /// Weights are clamped to [0, 1].
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  void SetLookAtPosition(const Vector3& position) { lookAtPosition_ = position; }
  const Vector3& lookAtPosition() const { return lookAtPosition_; }
  void SetLookAtWeight(float weight);
  float lookAtWeight() const { return lookAtWeight_; }
  /// Overrides a humanoid bone's local rotation for this frame: applied after the IK pass, then cleared; at the next
  /// step the bone gets back the rotation it held before (no clips are evaluated to re-pose it), unless something
  /// else has written the bone in between.
  void SetBoneLocalRotation(HumanBodyBones bone, const Quaternion& rotation);
  /// How many IK passes (layer callbacks rounds) ran in total.
  int ikPassCount() const { return ikPassCount_; }

  /// Advances the layers by `deltaTime` (already scaled) and runs the IK pass, as for an animator in view.
  void Advance(float deltaTime) { Advance(deltaTime, true); }
  /// Advances as the culling mode asks for an animator in view or not. Out of view, CullUpdateTransforms advances
  /// the layers only, and CullCompletely nothing; either drops the bone overrides requested for the step without
  /// writing a bone (the bones keep the pose they last had). In view, or with AlwaysAnimate, as Advance above.
  /// Called by the presentation step.
  void Advance(float deltaTime, bool inView);
  /// Whether the animator counts as in view for its culling mode, with the cameras `views` captured: true when
  /// `views` holds no camera, or when no enabled renderer hangs on its object or an active object below it (a
  /// headless scene without a view, or a rig that draws nothing, animates as before); else whether `views` sees the
  /// animator's view box on the layers of those renderers: the box round them in the animator's own space, its
  /// extents grown by a quarter, as they stood when they last came to be another list (a renderer below attached,
  /// enabled, disabled or destroyed, an object below activated, deactivated or re-parented), carried with the
  /// animator's object. As with a drawn character's bounds, the rig moving below it does not move the box.
  bool InView(const RendererVisibility& views);

  void OnEnable() override;
  void Awake() override;

  ZOR_FIELDS(controller_, avatar_, applyRootMotion_, cullingMode_, updateMode_, speed_)

 private:
  struct StateRuntime {
    int fullHash = 0;
    int shortHash = 0;
  };
  struct LayerRuntime {
    const AnimatorLayerDefinition* def = nullptr;
    std::vector<StateRuntime> states;
    float weight = 1.0f;
    int current = -1;
    float currentTime = 0.0f;
    int next = -1;
    float nextTime = 0.0f;
    float fadeDuration = 0.0f;
    float fadeElapsed = 0.0f;
  };
  struct Param {
    std::string name;
    int hash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float velocity = 0.0f;
  };
  struct IKGoal {
    Vector3 position;
    Quaternion rotation;
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
  };

  void Build();
  bool Resolve(int stateHash, int layer, int& outLayer, int& outState, std::string_view nameForLog) const;
  int FindState(const LayerRuntime& l, int stateHash) const;
  void SwitchTo(int layer, int state, float time);
  void StartFade(int layer, int state, float duration, float offset);
  bool ConditionsHold(const AnimatorTransitionDefinition& t, float sourceNormalizedTime, const LayerRuntime& l,
                      int sourceState) const;
  void ConsumeTriggers(const AnimatorTransitionDefinition& t);
  void StepLayer(LayerRuntime& l, float dt);
  AnimatorStateInfo Info(const LayerRuntime& l, int state, float time) const;
  Param* FindParam(int hash, AnimatorControllerParameterType type, std::string_view name);
  const Param* FindParam(int hash, AnimatorControllerParameterType type) const;
  void WarnOnce(std::string_view what) const;
  void SetFloat(int id, float value, std::string_view name);
  void SetBool(int id, bool value, std::string_view name);
  void SetInteger(int id, int value, std::string_view name);
  void SetTriggerValue(int id, bool value, std::string_view name);
  void RunIKPass();

  std::shared_ptr<AnimatorController> controller_;
  std::shared_ptr<Avatar> avatar_;
  bool applyRootMotion_ = false;
  AnimatorCullingMode cullingMode_ = AnimatorCullingMode::AlwaysAnimate;
  AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
  float speed_ = 1.0f;

  std::vector<LayerRuntime> layers_;
  std::vector<Param> params_;
  IKGoal ik_[4];
  Vector3 lookAtPosition_;
  float lookAtWeight_ = 0.0f;
  struct Overridden {
    Ref<Transform> bone;
    Quaternion before;
    Quaternion applied;
  };
  void RestoreOverriddenBones();

  std::vector<std::pair<HumanBodyBones, Quaternion>> boneOverrides_;
  std::vector<Overridden> overridden_;
  std::vector<Ref<Component>> ikTargets_;  // the IK pass's callback targets as listed last
  bool ikTargetsListed_ = false;  // ikTargets_ holds a list (not taken by a pass under way)
  std::uint64_t ikTargetsVersion_ = 0;  // transform()->subtreeStamp() when ikTargets_ was listed
  int ikPassCount_ = 0;
  mutable std::vector<std::string> warned_;
  std::shared_ptr<AnimatorController> built_;
  /// GetBoneTransform's last answer per bone, kept while the rig's shape and names stay as they were.
  struct BoneLookup {
    std::uint64_t subtreeStamp = 0;  // the animator's transform's subtreeStamp() when looked up; 0: nothing kept
    std::string name;
    Transform* transform = nullptr;
  };
  mutable std::vector<BoneLookup> boneLookups_;
  /// True when renderers_ still lists what a walk of the subtree would (see InView).
  bool RenderersStillListed();
  /// The enabled, live renderers on the animator's object and the active objects below it, in hierarchy order, as
  /// listed when ComponentStateVersion() was renderersVersion_ and the animator's transform's subtreeStamp() was
  /// renderersSubtree_.
  std::vector<Ref<Renderer>> renderers_;
  std::uint64_t renderersVersion_ = 0;
  std::uint64_t renderersSubtree_ = 0;
  std::uint64_t renderersActivity_ = 0;  // ObjectActivityVersion() when the list was last found whole
  bool renderersListed_ = false;
  /// The view box in the animator's own space (see InView) and the listed renderers' layers, a bit per layer, taken
  /// with the list.
  static constexpr float kViewBoxGrowth = 0.25f;  // of the box's extents
  Bounds viewBox_;
  std::uint32_t viewLayers_ = 0;
  bool viewBoxKept_ = false;
};

}  // namespace engine
