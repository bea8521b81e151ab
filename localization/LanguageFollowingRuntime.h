#pragma once
// LanguageFollowingRuntime<Derived>: the shape of a persistent service that follows the current language. One
// instance per application, on its own persistent object named Derived::ObjectName, created by Bootstrap before the
// first scene; a second copy destroys its own object. The instance hears every scene load and every change of
// language, and does its periodic work every Derived::Interval seconds of unscaled time (the first time on its first
// frame).
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Singleton.h"
#include "localization/ZorLanguage.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {

template <class Derived>
class LanguageFollowingRuntime : public engine::Behaviour {
 public:
  /// Start-up hook before the first scene: creates the persistent service object when none exists.
  static void Bootstrap() {
    if (!engine::Application::Current() || Instance()) return;
    auto* go = engine::GameObject::Create(std::string(Derived::ObjectName));
    engine::DontDestroyOnLoad(go);
    go->template AddComponent<Derived>();
  }
  /// The live service, or empty.
  static engine::Ref<Derived> Instance() { return engine::Singleton<Derived>::Get(); }

  void Awake() override {
    if (!engine::Singleton<Derived>::ClaimPersistent(static_cast<Derived*>(this))) return;
    engine::SceneManager::sceneLoaded().Add(this, &LanguageFollowingRuntime::OnSceneLoaded);
    ZorLocalizationRuntime::LanguageChanged().Add(this, &LanguageFollowingRuntime::OnLanguageChanged);
    subscribed_ = true;
  }
  void OnDestroy() override {
    if (subscribed_) {
      engine::SceneManager::sceneLoaded().Remove(this, &LanguageFollowingRuntime::OnSceneLoaded);
      ZorLocalizationRuntime::LanguageChanged().Remove(this, &LanguageFollowingRuntime::OnLanguageChanged);
    }
    subscribed_ = false;
    engine::Singleton<Derived>::Release(static_cast<Derived*>(this));
  }
  void Update() override {
    const float now = engine::Time::unscaledTime();
    if (now < nextDue_) return;
    nextDue_ = now + Derived::Interval;
    HandleInterval();
  }

 protected:
  /// After a scene has loaded, at a change of language, and every Interval seconds.
  virtual void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode) = 0;
  virtual void HandleLanguageChanged(ZorLanguage language) = 0;
  virtual void HandleInterval() = 0;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode) { HandleSceneLoaded(scene, mode); }
  void OnLanguageChanged(ZorLanguage language) { HandleLanguageChanged(language); }

  float nextDue_ = 0.0f;
  bool subscribed_ = false;
};

}  // namespace Zor::Localization
