#pragma once
// Scenes are registered by name with a builder (the stand-in for authored content). LoadScene records a request;
// the code after it keeps running in the old scene, and the switch happens at the end of the frame:
//   (a) the old non-persistent objects are disabled, then destroyed (an object created meanwhile, in an OnDisable or
//       OnDestroy, belongs to the new scene);
//   (b) the new scene becomes active: objects created from here on belong to it;
//   (c) its builder runs inside a build, then Awake/OnEnable run over the finished tree;
//   (d) sceneLoaded(scene, Single) is raised;
//   (e) on the first load only, the after-first-scene hooks run;
//   (f) Start runs in the next frame's Start pass.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Scene.h"

namespace engine {

/// One start-up hook: a name (for logs) and what it does.
struct StartupHook {
  std::string name;
  std::function<void()> run;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;

  /// Registers (or replaces) a scene builder. A null builder gives an empty scene.
  static void RegisterScene(std::string name, Builder builder);
  /// True when a scene of this name is registered.
  static bool CanLoad(std::string_view name);
  /// The names of the registered scenes, sorted.
  static std::vector<std::string> RegisteredScenes();
  /// Requests a load at the end of this frame; the last request of a frame wins. An unknown name logs an error and
  /// keeps the current scene.
  static void LoadScene(std::string_view name);
  /// True while a load is pending.
  static bool IsLoadPending();
  /// The active scene.
  static Scene GetActiveScene();
  /// Number of loads done so far.
  static int loadCount();
  /// Raised after each load, with the new scene active, before Start.
  static Event<Scene, LoadSceneMode>& sceneLoaded();
  /// Raised at the end of step (a) of a switch: the old scene's objects are destroyed and the new scene is not yet
  /// active. Per-application services that hold scene state (the navigation mesh) let it go here.
  static Event<Scene>& sceneUnloaded();

  /// Boots the application: runs `before` (objects they create belong to the first scene unless persistent), loads
  /// `firstScene` (raising sceneLoaded), then runs `after`. Hooks that throw are logged and the rest run.
  static void Boot(std::string_view firstScene, const std::vector<StartupHook>& before,
                   const std::vector<StartupHook>& after);

  /// Performs a pending load now (the application calls it at the end of each frame).
  static void ProcessPendingLoad();
};

}  // namespace engine
