#pragma once
// Templates (an engine's prefabs) and Instantiate.
//
// A TemplateRef holds either a resource template (a builder registered under a path with Resources) or a live scene
// object. Instantiate builds or clones the tree inside a build: a clone copies name (with "(Clone)"), activeSelf,
// layer, tag, the Transform and each component's declared fields, with references into the copied tree remapped to
// the copy; run-time state and event subscriptions are not copied; a component without a field table is an error
// (it is skipped and logged). An inactive copy defers Awake until activated.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

/// Builds a template's tree (inside a build) and returns its root.
using TemplateBuilder = std::function<GameObject*()>;

class TemplateRef {
 public:
  TemplateRef() = default;
  /// A resource template.
  TemplateRef(std::string path, std::shared_ptr<const TemplateBuilder> builder)
      : path_(std::move(path)), builder_(std::move(builder)) {}
  /// A live object used as a template.
  TemplateRef(GameObject* live) : live_(live) {}

  /// True when it names a registered template or a live object.
  bool valid() const { return builder_ != nullptr || live_.valid(); }
  explicit operator bool() const { return valid(); }
  bool isResource() const { return builder_ != nullptr; }
  const std::string& path() const { return path_; }
  GameObject* liveObject() const { return live_.get(); }
  const TemplateBuilder* builder() const { return builder_.get(); }

 private:
  std::string path_;
  std::shared_ptr<const TemplateBuilder> builder_;
  Ref<GameObject> live_;
};

/// Builds or clones the template at the template's own pose (a clone) or the origin (a resource).
GameObject* Instantiate(const TemplateRef& source, Transform* parent = nullptr);
/// Builds or clones at a world pose, optionally under a parent.
GameObject* Instantiate(const TemplateRef& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
/// Clones a live object.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

}  // namespace engine
