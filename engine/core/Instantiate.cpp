/*
 * Turns a template into a scene tree, by one of two routes that both run inside a BuildScope. A
 * live object is cloned in two passes: CloneTree walks it depth-first, creating objects and fresh
 * components and recording each source and its copy in a CloneMap, then Build copies the component
 * fields through that map. A resource template runs its builder instead and is renamed and
 * parented afterwards. The public overloads all end in Build.
 */
#include "engine/core/Instantiate.h"

#include <fmt/format.h>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

GameObject* CloneTree(GameObject* src, Transform* parent, CloneMap& map,
                      std::vector<std::pair<Component*, Component*>>& pairs, bool isRoot) {
  // Only the root gets the suffix: "box" with a child "lid" becomes "box(Clone)" with "lid", so
  // lookups by child name work in the copy too.
  GameObject* copy = GameObject::Create(isRoot ? src->name() + "(Clone)" : src->name(), parent);
  copy->SetActive(src->activeSelf());
  copy->SetLayer(src->layer());
  copy->SetTag(src->tag());
  Transform* st = src->transform();
  Transform* ct = copy->transform();
  ct->SetLocalPositionAndRotation(st->localPosition(), st->localRotation());
  ct->SetLocalScale(st->localScale());
  map.Add(src, copy);
  map.Add(st, ct);
  for (Component* c : src->components()) {
    // The copy already has its Transform, posed and mapped above.
    if (c == st) continue;
    if (!c->HasFieldTable()) {
      Log::Error(fmt::format("Instantiate: the component {} on '{}' has no field table and is not copied.",
                             c->TypeName(), src->name()),
                 src);
      continue;
    }
    auto fresh = c->CreateSameType();
    if (!fresh) continue;
    Component* added = copy->AddComponentInstance(std::move(fresh));
    if (!added) continue;
    map.Add(c, added);
    pairs.emplace_back(c, added);
  }
  for (Transform* ch : st->children()) {
    if (ch->gameObject()->IsDestroyed()) continue;
    CloneTree(ch->gameObject(), ct, map, pairs, false);
  }
  return copy;
}

GameObject* Build(const TemplateRef& source, Transform* parent) {
  if (!source.valid()) {
    Log::Error("Instantiate: the template is missing.");
    return nullptr;
  }
  BuildScope scope;
  if (source.isResource()) {
    GameObject* root = nullptr;
    try {
      root = (*source.builder())();
    } catch (...) {
      Log::CurrentException("template builder " + source.path());
      return nullptr;
    }
    if (!root) return nullptr;
    root->SetName(root->name() + "(Clone)");
    if (parent) root->transform()->SetParent(parent, false);
    return root;
  }
  CloneMap map;
  std::vector<std::pair<Component*, Component*>> pairs;
  GameObject* root = CloneTree(source.liveObject(), parent, map, pairs, true);
  // Fields wait until the whole tree is mapped: a root component may refer to a child, whose copy
  // does not exist yet while the root is being cloned.
  for (auto& [from, to] : pairs) to->CopyFieldsFrom(*from, map);
  return root;
}

}  // namespace

GameObject* Instantiate(const TemplateRef& source, Transform* parent) { return Build(source, parent); }

GameObject* Instantiate(const TemplateRef& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  // The pose is set before the build closes so Awake sees it.
  if (!source.valid()) {
    Log::Error("Instantiate: the template is missing.");
    return nullptr;
  }
  GameObject* root;
  {
    // The scope inside Build ends when Build returns; this outer one keeps the build open until
    // the pose is set.
    BuildScope scope;
    root = Build(source, parent);
    if (root) root->transform()->SetPositionAndRotation(position, rotation);
  }
  return root;
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
  return Instantiate(TemplateRef(original), parent);
}

GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  return Instantiate(TemplateRef(original), position, rotation, parent);
}

}  // namespace engine
