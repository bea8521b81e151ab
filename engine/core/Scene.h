#pragma once
// engine::Scene: a value naming one loaded scene (or the persistent set). See SceneManager for loading.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}
  /// The scene's name ("" when invalid).
  std::string name() const;
  /// True for a scene that exists (loaded or being loaded).
  bool isValid() const;
  /// True once its build has run.
  bool isLoaded() const;
  /// Its root objects in creation order (never the persistent ones).
  std::vector<GameObject*> GetRootGameObjects() const;
  /// Calls `visit` for every live object of the scene, roots and descendants, inactive ones included, in creation
  /// order (one pass over the objects, without walking hierarchies; objects created meanwhile are not visited).
  void ForEachGameObject(const std::function<void(GameObject*)>& visit) const;
  /// The same for the objects whose instance id is above `afterId` (those created later), in creation order; returns
  /// the newest game object's instance id over every scene (`afterId` when there is none newer) for the next call.
  std::int64_t ForEachGameObjectCreatedAfter(std::int64_t afterId, const std::function<void(GameObject*)>& visit) const;
  int handle() const { return handle_; }
  bool operator==(const Scene& o) const { return handle_ == o.handle_; }

 private:
  int handle_ = 0;
};

/// How a scene was loaded; only single-mode loading exists.
enum class LoadSceneMode { Single = 0, Additive = 1 };

}  // namespace engine
