#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererVisibility.h"

namespace engine {
namespace {
using PT = AnimatorControllerParameterType;

std::string StateFullPath(const AnimatorLayerDefinition& layer, const AnimatorStateDefinition& state) {
  return layer.name + "." + state.name;
}

int GoalIndex(AvatarIKGoal goal) { return std::clamp(static_cast<int>(goal), 0, 3); }
}  // namespace

int Animator::StringToHash(std::string_view name) {
  // FNV-1a, 32 bits.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
  if (!valid) return false;
  const int h = Animator::StringToHash(name);
  return h == fullPathHash || h == shortNameHash;
}

void Animator::Awake() {
  if (controller_ != built_) Build();
}

void Animator::OnEnable() { AnimationSystem::Ensure(); }

void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  Build();
}

bool Animator::LoadController(std::string_view path) {
  auto c = AnimatorController::Load(path);
  if (!c) return false;
  SetRuntimeAnimatorController(std::move(c));
  return true;
}

void Animator::Rebind() { Build(); }

void Animator::Build() {
  built_ = controller_;
  layers_.clear();
  params_.clear();
  warned_.clear();
  if (!controller_) return;
  for (const auto& def : controller_->layers()) {
    LayerRuntime l;
    l.def = &def;
    l.weight = layers_.empty() ? 1.0f : Mathf::Clamp01(def.defaultWeight);
    for (const auto& s : def.states) l.states.push_back({StringToHash(StateFullPath(def, s)), StringToHash(s.name)});
    if (!def.states.empty()) {
      l.current = 0;
      if (!def.defaultState.empty()) {
        for (std::size_t i = 0; i < def.states.size(); ++i)
          if (def.states[i].name == def.defaultState) l.current = static_cast<int>(i);
      }
    }
    layers_.push_back(std::move(l));
  }
  for (const auto& p : controller_->parameters()) {
    Param q;
    q.name = p.name;
    q.hash = StringToHash(p.name);
    q.type = p.type;
    q.f = p.defaultFloat;
    q.i = p.defaultInt;
    q.b = p.type == PT::Trigger ? false : p.defaultBool;
    params_.push_back(std::move(q));
  }
}

namespace {

/// `t` or the first transform below it, in hierarchy order, whose object is named `name`.
Transform* FirstNamedInPreorder(Transform* t, const std::string& name) {
  if (t->gameObject()->name() == name) return t;
  for (Transform* c : t->children())
    if (Transform* f = FirstNamedInPreorder(c, name)) return f;
  return nullptr;
}

}  // namespace

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  if (!isHuman()) return nullptr;
  const std::string& name = avatar_->BoneName(bone);
  if (name.empty()) return nullptr;
  // The first transform so named in hierarchy order depends only on the subtree's shape and names: while its
  // stamp stays (a child gained, lost or reordered, or a rename, anywhere in it moves it, and a freed transform
  // leaves its parent first), the last answer for the same name holds.
  Transform* top = transform();
  const std::uint64_t stamp = top->subtreeStamp();
  const auto index = static_cast<std::size_t>(bone);
  if (index >= boneLookups_.size()) boneLookups_.resize(index + 1);
  BoneLookup& kept = boneLookups_[index];
  if (kept.subtreeStamp == stamp && kept.name == name) return kept.transform;
  kept.transform = FirstNamedInPreorder(top, name);
  kept.subtreeStamp = stamp;
  kept.name = name;
  return kept.transform;
}

std::string Animator::GetLayerName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return layers_[layer].def->name;
}

int Animator::GetLayerIndex(std::string_view name) const {
  for (int i = 0; i < layerCount(); ++i)
    if (layers_[i].def->name == name) return i;
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0.0f;
  return layer == 0 ? 1.0f : layers_[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= layerCount()) return;
  layers_[layer].weight = Mathf::Clamp01(weight);
}

int Animator::FindState(const LayerRuntime& l, int stateHash) const {
  for (std::size_t i = 0; i < l.states.size(); ++i)
    if (l.states[i].fullHash == stateHash || l.states[i].shortHash == stateHash) return static_cast<int>(i);
  return -1;
}

bool Animator::HasState(int layer, int stateHash) const {
  if (layer < 0 || layer >= layerCount()) return false;
  return FindState(layers_[layer], stateHash) >= 0;
}

bool Animator::Resolve(int stateHash, int layer, int& outLayer, int& outState, std::string_view nameForLog) const {
  if (!controller_) {
    WarnOnce("Animator: '" + gameObject()->name() + "' has no controller to play");
    return false;
  }
  if (layer >= layerCount()) {
    WarnOnce("Animator: layer " + std::to_string(layer) + " does not exist on '" + gameObject()->name() + "'");
    return false;
  }
  const int from = layer < 0 ? 0 : layer;
  const int to = layer < 0 ? layerCount() : layer + 1;
  for (int i = from; i < to; ++i) {
    const int s = FindState(layers_[i], stateHash);
    if (s >= 0) {
      outLayer = i;
      outState = s;
      return true;
    }
  }
  // Once per animator and state: a driver that asks for a missing state every frame logs it once.
  WarnOnce("Animator: state '" + (nameForLog.empty() ? std::to_string(stateHash) : std::string(nameForLog)) +
           "' could not be found on '" + gameObject()->name() + "'");
  return false;
}

void Animator::SwitchTo(int layer, int state, float time) {
  LayerRuntime& l = layers_[layer];
  l.current = state;
  l.currentTime = time;
  l.next = -1;
  l.nextTime = 0.0f;
  l.fadeDuration = 0.0f;
  l.fadeElapsed = 0.0f;
}

void Animator::StartFade(int layer, int state, float duration, float offset) {
  LayerRuntime& l = layers_[layer];
  if (duration <= 0.0f) {
    SwitchTo(layer, state, offset);
    return;
  }
  if (l.next == state) return;  // already fading there
  l.next = state;
  l.nextTime = offset;
  l.fadeDuration = duration;
  l.fadeElapsed = 0.0f;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  int li, si;
  if (!Resolve(StringToHash(stateName), layer, li, si, stateName)) return;
  SwitchTo(li, si, normalizedTime * layers_[li].def->states[si].length);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  int li, si;
  if (!Resolve(stateHash, layer, li, si, {})) return;
  SwitchTo(li, si, normalizedTime * layers_[li].def->states[si].length);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float fixedDuration, int layer, float fixedTimeOffset) {
  int li, si;
  if (!Resolve(StringToHash(stateName), layer, li, si, stateName)) return;
  StartFade(li, si, fixedDuration, fixedTimeOffset);
}

void Animator::CrossFadeInFixedTime(int stateHash, float fixedDuration, int layer, float fixedTimeOffset) {
  int li, si;
  if (!Resolve(stateHash, layer, li, si, {})) return;
  StartFade(li, si, fixedDuration, fixedTimeOffset);
}

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer) {
  int li, si;
  if (!Resolve(StringToHash(stateName), layer, li, si, stateName)) return;
  const LayerRuntime& l = layers_[li];
  const float length = l.current >= 0 ? l.def->states[l.current].length : 0.0f;
  StartFade(li, si, normalizedDuration * length, 0.0f);
}

AnimatorStateInfo Animator::Info(const LayerRuntime& l, int state, float time) const {
  AnimatorStateInfo info;
  if (state < 0) return info;
  const AnimatorStateDefinition& s = l.def->states[state];
  info.valid = true;
  info.fullPathHash = l.states[state].fullHash;
  info.shortNameHash = l.states[state].shortHash;
  info.length = s.length;
  info.speed = s.speed;
  info.loop = s.loop;
  const float nt = s.length > 0.0f ? time / s.length : 1.0f;
  info.normalizedTime = s.loop ? nt : std::min(nt, 1.0f);
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const LayerRuntime& l = layers_[layer];
  return Info(l, l.current, l.currentTime);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const LayerRuntime& l = layers_[layer];
  return Info(l, l.next, l.nextTime);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[layer].next >= 0;
}

// ---- parameters ----

void Animator::WarnOnce(std::string_view what) const {
  if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
  warned_.emplace_back(what);
  Log::Warning(what);
}

const Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type) const {
  for (const Param& p : params_) {
    if (p.hash != hash) continue;
    const bool boolish = (type == PT::Bool || type == PT::Trigger) && (p.type == PT::Bool || p.type == PT::Trigger);
    if (p.type == type || boolish) return &p;
  }
  return nullptr;
}

Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type, std::string_view name) {
  auto* p = const_cast<Param*>(static_cast<const Animator*>(this)->FindParam(hash, type));
  if (!p) {
    const std::string label = name.empty() ? std::to_string(hash) : std::string(name);
    WarnOnce("Animator: parameter '" + label + "' does not exist on '" + gameObject()->name() + "'");
  }
  return p;
}

float Animator::GetFloat(int id) const {
  const Param* p = FindParam(id, PT::Float);
  return p ? p->f : 0.0f;
}

void Animator::SetFloat(int id, float value, std::string_view name) {
  if (Param* p = FindParam(id, PT::Float, name)) {
    p->f = value;
    p->velocity = 0.0f;
  }
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  Param* p = FindParam(StringToHash(name), PT::Float, name);
  if (!p) return;
  if (dampTime <= 0.0f) {
    p->f = value;
    p->velocity = 0.0f;
    return;
  }
  p->f = Mathf::SmoothDamp(p->f, value, p->velocity, dampTime, Mathf::Infinity, deltaTime);
}

bool Animator::GetBool(int id) const {
  const Param* p = FindParam(id, PT::Bool);
  return p && p->b;
}

void Animator::SetBool(int id, bool value, std::string_view name) {
  if (Param* p = FindParam(id, PT::Bool, name)) p->b = value;
}

int Animator::GetInteger(int id) const {
  const Param* p = FindParam(id, PT::Int);
  return p ? p->i : 0;
}

void Animator::SetInteger(int id, int value, std::string_view name) {
  if (Param* p = FindParam(id, PT::Int, name)) p->i = value;
}

void Animator::SetTriggerValue(int id, bool value, std::string_view name) {
  if (Param* p = FindParam(id, PT::Trigger, name)) p->b = value;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const Param* p = FindParam(StringToHash(name), PT::Trigger);
  return p && p->b;
}

bool Animator::HasParameter(std::string_view name) const {
  const int h = StringToHash(name);
  return std::any_of(params_.begin(), params_.end(), [h](const Param& p) { return p.hash == h; });
}

// ---- IK ----

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) { ik_[GoalIndex(goal)].position = position; }
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].position; }
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) {
  ik_[GoalIndex(goal)].rotation = rotation;
}
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].rotation; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  ik_[GoalIndex(goal)].positionWeight = Mathf::Clamp01(weight);
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].positionWeight; }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  ik_[GoalIndex(goal)].rotationWeight = Mathf::Clamp01(weight);
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return ik_[GoalIndex(goal)].rotationWeight; }
void Animator::SetLookAtWeight(float weight) { lookAtWeight_ = Mathf::Clamp01(weight); }

void Animator::SetBoneLocalRotation(HumanBodyBones bone, const Quaternion& rotation) {
  for (auto& [b, q] : boneOverrides_) {
    if (b == bone) {
      q = rotation;
      return;
    }
  }
  boneOverrides_.emplace_back(bone, rotation);
}

// ---- stepping ----

bool Animator::ConditionsHold(const AnimatorTransitionDefinition& t, float sourceNormalizedTime, const LayerRuntime& l,
                              int sourceState) const {
  // A transition with neither conditions nor an exit time leaves at the end of the state.
  const bool exitTime = t.hasExitTime || t.conditions.empty();
  if (exitTime) {
    const float at = t.hasExitTime ? t.exitTime : 1.0f;
    const bool loop = sourceState >= 0 && l.def->states[sourceState].loop;
    if (sourceNormalizedTime < at) return false;
    if (loop && at < 1.0f && sourceNormalizedTime >= 1.0f) {
      const float frac = sourceNormalizedTime - std::floor(sourceNormalizedTime);
      if (frac < at) return false;
    }
  }
  for (const AnimatorCondition& c : t.conditions) {
    const int h = StringToHash(c.parameter);
    const Param* p = nullptr;
    for (const Param& q : params_)
      if (q.hash == h) p = &q;
    if (!p) return false;
    const float v = p->type == PT::Int ? static_cast<float>(p->i) : p->f;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        if (!p->b) return false;
        break;
      case AnimatorConditionMode::IfNot:
        if (p->b) return false;
        break;
      case AnimatorConditionMode::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case AnimatorConditionMode::Less:
        if (!(v < c.threshold)) return false;
        break;
      case AnimatorConditionMode::Equals:
        if (p->i != static_cast<int>(std::lround(c.threshold))) return false;
        break;
      case AnimatorConditionMode::NotEqual:
        if (p->i == static_cast<int>(std::lround(c.threshold))) return false;
        break;
    }
  }
  return true;
}

void Animator::ConsumeTriggers(const AnimatorTransitionDefinition& t) {
  for (const AnimatorCondition& c : t.conditions) {
    const int h = StringToHash(c.parameter);
    for (Param& p : params_)
      if (p.hash == h && p.type == PT::Trigger) p.b = false;
  }
}

void Animator::StepLayer(LayerRuntime& l, float dt) {
  if (l.current < 0) return;
  const int layerIndex = static_cast<int>(&l - layers_.data());
  if (l.next < 0) {
    const AnimatorStateDefinition& cur = l.def->states[l.current];
    const float nt = cur.length > 0.0f ? l.currentTime / cur.length : 1.0f;
    for (const auto& t : l.def->transitions) {
      if (!t.from.empty() && t.from != cur.name) continue;
      int target = -1;
      for (std::size_t i = 0; i < l.def->states.size(); ++i)
        if (l.def->states[i].name == t.to) target = static_cast<int>(i);
      if (target < 0) continue;
      if (t.from.empty() && target == l.current) continue;  // an any-state transition does not re-enter its target
      if (!ConditionsHold(t, nt, l, l.current)) continue;
      ConsumeTriggers(t);
      StartFade(layerIndex, target, t.duration, 0.0f);
      break;
    }
  }
  const AnimatorStateDefinition& cur = l.def->states[l.current];
  l.currentTime += dt * cur.speed;
  if (!cur.loop) l.currentTime = std::min(l.currentTime, cur.length);
  if (l.next >= 0) {
    const AnimatorStateDefinition& nxt = l.def->states[l.next];
    l.nextTime += dt * nxt.speed;
    if (!nxt.loop) l.nextTime = std::min(l.nextTime, nxt.length);
    l.fadeElapsed += dt;
    if (l.fadeElapsed >= l.fadeDuration - 1e-6f) SwitchTo(layerIndex, l.next, l.nextTime);
  }
}

void Animator::RunIKPass() {
  // Callbacks may destroy anything, this animator included: hold references, never pointers. The animator's own
  // handle is taken before the first callback that may run code.
  Ref<Animator> self;
  // The list of callback targets is kept from pass to pass: components are only ever appended to an object (which
  // moves its transform's subtree stamp), and one destroyed or freed since drops out through its reference, as it would from
  // a list made afresh. A component that has shown it ignores the callback (its default ran) is left out, and so
  // are the destroyed ones, once a pass is through: neither would be called again. A pass run from a callback finds
  // the kept list taken and makes its own.
  std::vector<Ref<Component>> components;
  components.swap(ikTargets_);
  bool listed = std::exchange(ikTargetsListed_, false);
  std::uint64_t listedAt = ikTargetsVersion_;
  bool dropped = false;  // whether `components` holds an entry that will never be called again
  for (int layer = 0; layer < layerCount(); ++layer) {
    if (!layers_[layer].def->ikPass) continue;
    ++ikPassCount_;
    const std::uint64_t version = transform()->subtreeStamp();
    if (!listed || listedAt != version) {
      components.clear();
      gameObject()->ForEachComponent([&components](Component* c) {
        if (c->wantsAnimatorIK_) components.emplace_back(c);
      });
      listed = true;
      listedAt = version;
      dropped = false;
    }
    for (const Ref<Component>& ref : components) {
      Component* c = ref.get();
      if (!c || !c->wantsAnimatorIK_) {
        dropped = true;
        continue;
      }
      // Only a behaviour can be disabled: a plain component's flag stays set.
      if (!c->enabledFlag()) continue;
      if (!self.rawHandle()) self = Ref<Animator>(this);
      try {
        c->OnAnimatorIK(layer);
      } catch (...) {
        Log::CurrentException("OnAnimatorIK", c);
      }
      if (!self) return;
      // The callback may have destroyed its own component: look again through the reference.
      if (Component* after = ref.get(); !after || !after->wantsAnimatorIK_) dropped = true;
    }
  }
  if (listed) {
    if (dropped)
      std::erase_if(components, [](const Ref<Component>& ref) { return !ref || !ref.get()->wantsAnimatorIK_; });
    ikTargets_.swap(components);
    ikTargetsListed_ = true;
    ikTargetsVersion_ = listedAt;
  }
  for (const auto& [bone, rotation] : boneOverrides_) {
    if (Transform* t = GetBoneTransform(bone)) {
      overridden_.push_back({Ref<Transform>(t), t->localRotation(), rotation});
      t->SetLocalRotation(rotation);
    }
  }
  boneOverrides_.clear();
}

void Animator::RestoreOverriddenBones() {
  // No clips are evaluated, so the pose under an override is what the bone held before it: it returns in the next
  // step, unless something else has written the bone since.
  for (const Overridden& o : overridden_) {
    if (o.bone && o.bone->localRotation() == o.applied) o.bone->SetLocalRotation(o.before);
  }
  overridden_.clear();
}

namespace {

/// Appends the enabled, live renderers on `go` and the active objects below it, in hierarchy order.
void ListRenderers(const GameObject* go, std::vector<Ref<Renderer>>& out) {
  go->ForEachComponent([&out](Component* c) {
    if (c->IsDestroyed() || !c->enabledFlag()) return;
    if (auto* r = dynamic_cast<Renderer*>(c)) out.emplace_back(r);
  });
  for (const Transform* child : go->transform()->children()) {
    const GameObject* g = child->gameObject();
    if (g->activeInHierarchy() && !g->IsDestroyed()) ListRenderers(g, out);
  }
}

}  // namespace

bool Animator::RenderersStillListed() {
  if (!renderersListed_) return false;
  const std::uint64_t version = ComponentStateVersion();
  if (renderersVersion_ == version) return true;
  // Something counted changed somewhere. The list holds unless the change touched the subtree: a renderer attached
  // below (or anything re-parented into or out of the subtree, or attached or renamed in it) moves the subtree's
  // stamp; a renderer enabled, disabled or destroyed, or an object activated, deactivated or re-parented, is noted
  // with its object, which then lies in the subtree. Changes above the animator's object do not matter: the list is
  // only made and used while that object is active, and what hangs below it stays as it was. An object destroyed
  // since reads as null: a listed renderer on it reads as destroyed and is passed over until the list is made again
  // (when the object is freed, its parent's stamp moves).
  Transform* top = transform();
  if (renderersSubtree_ != top->subtreeStamp()) return false;
  static std::vector<ComponentStateChange> changes;  // main thread only; kept for its capacity
  changes.clear();
  if (!ComponentStateChangesSince(renderersVersion_, changes)) return false;
  for (const ComponentStateChange& c : changes) {
    if (c.object && c.object->transform()->IsChildOf(top)) return false;
  }
  renderersVersion_ = version;
  return true;
}

namespace {

/// The smallest box round the boxes added, grown a little past rounding when taken.
class Span {
 public:
  void Add(const Bounds& b) {
    const Vector3& c = b.center;
    const Vector3& e = b.extents;
    lo_[0] = std::min(lo_[0], c.x - e.x);
    lo_[1] = std::min(lo_[1], c.y - e.y);
    lo_[2] = std::min(lo_[2], c.z - e.z);
    hi_[0] = std::max(hi_[0], c.x + e.x);
    hi_[1] = std::max(hi_[1], c.y + e.y);
    hi_[2] = std::max(hi_[2], c.z + e.z);
  }
  Bounds Padded() const {
    float reach = 1.0f;
    for (int i = 0; i < 3; ++i) reach = std::max({reach, std::fabs(lo_[i]), std::fabs(hi_[i])});
    const float pad = reach * 1e-4f;
    Bounds b;
    b.SetMinMax({lo_[0] - pad, lo_[1] - pad, lo_[2] - pad}, {hi_[0] + pad, hi_[1] + pad, hi_[2] + pad});
    return b;
  }

 private:
  float lo_[3] = {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
  float hi_[3] = {-Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};
};

}  // namespace

bool Animator::InView(const RendererVisibility& views) {
  if (!views.anyCamera()) return true;
  // A listed renderer whose object was destroyed since reads as null (and its object's note with it); it makes
  // another list, and with it another view box. Objects start to read as destroyed only where the activity version
  // moves.
  bool listed = RenderersStillListed();
  const std::uint64_t activity = ObjectActivityVersion();
  if (listed && activity != renderersActivity_) {
    for (std::size_t i = 0; listed && i < renderers_.size(); ++i) listed = renderers_[i].get() != nullptr;
  }
  renderersActivity_ = activity;
  if (!listed) {
    // Listed again; the view box holds unless the list itself came out otherwise.
    static std::vector<Ref<Renderer>> previous;  // main thread only; kept for its capacity
    previous.swap(renderers_);
    renderers_.clear();
    ListRenderers(gameObject(), renderers_);
    renderersVersion_ = ComponentStateVersion();
    renderersSubtree_ = transform()->subtreeStamp();
    renderersListed_ = true;
    const bool same = std::equal(previous.begin(), previous.end(), renderers_.begin(), renderers_.end(),
                                 [](const Ref<Renderer>& a, const Ref<Renderer>& b) {
                                   return a.get() != nullptr && a.get() == b.get();
                                 });
    if (!same) viewBoxKept_ = false;
  }
  if (renderers_.empty()) return true;

  // The view box: the box round the listed renderers in the animator's own space, on their layers, taken when the
  // list comes out otherwise than before and then carried with the animator's object, as a drawn character's bounds
  // are (its bones moving below do not move it). Its extents are grown for the limbs and what is held swinging out
  // of the pose it was taken in.
  Transform* top = transform();
  if (!viewBoxKept_) {
    Span box;
    std::uint32_t layers = 0;
    const Matrix4x4 toTop = top->worldToLocalMatrix();
    for (const Ref<Renderer>& k : renderers_) {
      const Renderer* r = k.get();
      if (!r) continue;
      layers |= 1u << (r->gameObject()->layer() & 31);
      box.Add(toTop.MultiplyBounds(r->bounds()));
    }
    if (layers == 0) return true;  // every listed renderer destroyed since: none left
    Bounds b = box.Padded();
    b.extents = b.extents * (1.0f + kViewBoxGrowth);
    viewBox_ = b;
    viewLayers_ = layers;
    viewBoxKept_ = true;
  }
  return views.SeesAny(top->localToWorldMatrix().MultiplyBounds(viewBox_), viewLayers_);
}

void Animator::Advance(float deltaTime, bool inView) {
  if (controller_ != built_) Build();
  if (!controller_) return;
  if (!inView && cullingMode_ != AnimatorCullingMode::AlwaysAnimate) {
    // Out of view the bones are not written: no IK pass, no overrides, and the bones overridden last keep that pose
    // (their return is a write too) until the animator is in view again. The requests for this step are dropped as
    // a pass would have cleared them.
    if (cullingMode_ == AnimatorCullingMode::CullUpdateTransforms) {
      const float dt = deltaTime * speed_;
      for (LayerRuntime& l : layers_) StepLayer(l, dt);
    }
    boneOverrides_.clear();
    return;
  }
  RestoreOverriddenBones();
  const float dt = deltaTime * speed_;
  for (LayerRuntime& l : layers_) StepLayer(l, dt);
  RunIKPass();
}

}  // namespace engine
