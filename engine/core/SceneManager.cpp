/*
 * Keeps the registered scene builders and carries out scene switches. LoadScene only records a
 * request in the application's shared state; ProcessPendingLoad later unloads the active scene and
 * passes a new handle to BuildInto, which runs the builder and raises sceneLoaded. Boot reaches
 * BuildInto too, but reuses the initial scene and runs hooks on either side. A Scene is just a
 * handle, so its methods look up the scene data or scan the object store on each call.
 */
#include "engine/core/SceneManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Needs a current Application. The Scene methods test for one themselves and do not go through
// here.
SceneManagerState& S() { return Application::Current()->scenes(); }

void RunHooks(const std::vector<StartupHook>& hooks) {
  for (auto& h : hooks) {
    // The try sits inside the loop so that a throwing hook is logged and the following ones still
    // run.
    try {
      if (h.run) h.run();
    } catch (...) {
      Log::CurrentException("start-up hook " + h.name);
    }
  }
}

void BuildInto(SceneManagerState& s, int handle, const std::string& name) {
  auto& store = Application::Current()->store();
  // Set before the builder runs, so the objects it creates belong to this scene.
  store.activeScene = handle;
  auto it = s.builders.find(name);
  {
    // The braces end the build before the scene is marked loaded and sceneLoaded is raised, so
    // listeners see the finished tree.
    BuildScope scope;
    if (it != s.builders.end() && it->second) {
      try {
        it->second();
      } catch (...) {
        // A throwing builder does not undo the load: whatever it had built stays, and the scene is
        // still marked loaded, counted and announced.
        Log::CurrentException("scene builder " + name);
      }
    }
  }
  for (auto& sd : s.scenes)
    if (sd.handle == handle) sd.loaded = true;
  s.loads++;
  s.sceneLoaded.Raise(Scene(handle), LoadSceneMode::Single);
}

}  // namespace

std::string Scene::name() const {
  if (handle_ == kPersistentScene) return "DontDestroyOnLoad";
  auto* app = Application::Current();
  if (!app) return {};
  auto* d = app->scenes().Find(handle_);
  return d ? d->name : std::string();
}

bool Scene::isValid() const {
  if (handle_ == kPersistentScene) return true;
  auto* app = Application::Current();
  return app && app->scenes().Find(handle_) != nullptr;
}

bool Scene::isLoaded() const {
  if (handle_ == kPersistentScene) return true;
  auto* app = Application::Current();
  auto* d = app ? app->scenes().Find(handle_) : nullptr;
  return d && d->loaded;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  auto* app = Application::Current();
  if (!app || handle_ == kPersistentScene) return out;
  for (auto& o : app->store().objects()) {
    // Empty slots, destroyed objects and objects with a parent are not roots to report.
    if (!o || o->IsDestroyed() || o->transform()->parent()) continue;
    if (o->scene().handle() == handle_) out.push_back(o.get());
  }
  return out;
}

void Scene::ForEachGameObject(const std::function<void(GameObject*)>& visit) const {
  auto* app = Application::Current();
  if (!app || handle_ == kPersistentScene) return;
  const auto& objects = app->store().objects();
  const std::size_t count = objects.size();  // what a visit creates is not visited
  // Indexing stays valid if a visit grows the list, where an iterator could dangle; the second
  // bound covers a list that has shrunk.
  for (std::size_t i = 0; i < count && i < objects.size(); ++i) {
    GameObject* o = objects[i].get();
    if (!o || o->IsDestroyed() || o->scene().handle() != handle_) continue;
    visit(o);
  }
}

// Scans back from the end, so the cost follows the number of new objects. With ids 3, 5, 8, 9 and
// afterId 5, the scan stops after 5, the visits start at 8 and the result is 9. Empty slots are
// passed over.
std::int64_t Scene::ForEachGameObjectCreatedAfter(std::int64_t afterId,
                                                  const std::function<void(GameObject*)>& visit) const {
  auto* app = Application::Current();
  if (!app) return afterId;
  const auto& objects = app->store().objects();
  const std::size_t count = objects.size();  // what a visit creates is not visited
  // The store keeps objects in creation order, so ids rise along it: find the first one newer than `afterId`.
  std::size_t first = count;
  while (first > 0 && (!objects[first - 1] || objects[first - 1]->GetInstanceID() > afterId)) --first;
  std::int64_t newest = afterId;
  for (std::size_t i = first; i < count && i < objects.size(); ++i) {
    GameObject* o = objects[i].get();
    if (!o) continue;
    // Updated before the filters, so destroyed objects and those of other scenes also move the
    // mark and are not scanned again next time.
    newest = std::max(newest, o->GetInstanceID());
    if (handle_ == kPersistentScene || o->IsDestroyed() || o->scene().handle() != handle_) continue;
    visit(o);
  }
  return newest;
}

void SceneManager::RegisterScene(std::string name, Builder builder) { S().builders[std::move(name)] = std::move(builder); }

// Tests for the name only, so a scene registered with a null builder can be loaded.
bool SceneManager::CanLoad(std::string_view name) { return S().builders.count(std::string(name)) > 0; }

std::vector<std::string> SceneManager::RegisteredScenes() {
  std::vector<std::string> names;
  for (const auto& [name, builder] : S().builders) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

void SceneManager::LoadScene(std::string_view name) {
  // A rejected name returns before touching the state, so a valid request made earlier in the
  // frame stays pending.
  if (!CanLoad(name)) {
    Log::Error(fmt::format("Scene '{}' couldn't be loaded because it has not been added to the build.", name));
    return;
  }
  auto& s = S();
  s.pending = std::string(name);
  s.hasPending = true;
}

bool SceneManager::IsLoadPending() { return S().hasPending; }

Scene SceneManager::GetActiveScene() { return Scene(Application::Current()->store().activeScene); }

int SceneManager::loadCount() { return S().loads; }

Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() { return S().sceneLoaded; }

Event<Scene>& SceneManager::sceneUnloaded() { return S().sceneUnloaded; }

void SceneManager::ProcessPendingLoad() {
  auto& s = S();
  if (!s.hasPending) return;
  std::string name = std::move(s.pending);
  // Cleared before any scene code runs, so a LoadScene call made during the unload or the build is
  // kept for the next call.
  s.hasPending = false;
  auto& store = Application::Current()->store();
  int old = store.activeScene;
  // A fresh handle is used even when the same name is reloaded, so Scene values for the old one do
  // not match the new one.
  int handle = s.nextHandle++;
  s.scenes.push_back({handle, name, false});
  // The old scene stays active while it unloads; what its OnDisable / OnDestroy create belongs to the new one.
  store.unloadingInto = handle;
  store.DestroyScene(old, false);
  s.sceneUnloaded.Raise(Scene(old));
  store.unloadingInto = 0;
  // Removed only after sceneUnloaded, so listeners can still read the old scene's name. From here
  // on its isValid returns false.
  std::erase_if(s.scenes, [old](const SceneManagerState::SceneData& d) { return d.handle == old; });
  BuildInto(s, handle, name);
}

void SceneManager::Boot(std::string_view firstScene, const std::vector<StartupHook>& before,
                        const std::vector<StartupHook>& after) {
  auto& s = S();
  auto& store = Application::Current()->store();
  std::string name(firstScene);
  // An unknown name does not stop the boot: BuildInto finds no builder, and the scene is marked
  // loaded while empty.
  if (!CanLoad(name)) Log::Error(fmt::format("Scene '{}' is not registered; starting with an empty scene.", name));
  // The first scene exists (unbuilt) while the early hooks run, so what they create belongs to it: the initial
  // empty scene takes the first scene's name.
  int handle = store.activeScene;
  for (auto& sd : s.scenes) {
    if (sd.handle == handle) {
      sd.name = name;
      // Makes isLoaded return false while the early hooks run; BuildInto sets it again.
      sd.loaded = false;
    }
  }
  RunHooks(before);
  BuildInto(s, handle, name);
  // A LoadScene call made by a hook is still pending when Boot returns, since Boot does not
  // process requests.
  RunHooks(after);
}

}  // namespace engine
