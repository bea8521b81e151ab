#pragma once
// SceneService: the install and release of a persistent presentation service that re-applies its work after every
// scene load. The service's one instance lives on its own named object that survives scene changes:
//
//   Foo* Foo::Install() { return InstallSceneService<Foo>("QAM_Foo", &Foo::OnSceneLoaded); }
//   Foo* Foo::Instance() { return engine::Singleton<Foo>::Get().get(); }
//   void Foo::OnDestroy() { ReleaseSceneService(this, &Foo::OnSceneLoaded); }
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Singleton.h"

namespace Zor::Presentation {

/// The live instance of T; else a new persistent object `objectName` with T, which becomes the instance and has
/// `handler` subscribed to scene loads. `created` (when given) tells whether this call made it.
template <class T>
T* InstallSceneService(std::string_view objectName, void (T::*handler)(engine::Scene, engine::LoadSceneMode),
                       bool* created = nullptr) {
  if (created) *created = false;
  if (T* live = engine::Singleton<T>::Get().get()) return live;
  engine::GameObject* go = engine::GameObject::Create(std::string(objectName));
  engine::DontDestroyOnLoad(go);
  T* service = go->AddComponent<T>().get();
  engine::Singleton<T>::Replace(service);
  engine::SceneManager::sceneLoaded().Add(service, handler);
  if (created) *created = true;
  return service;
}

/// For the live instance only: unsubscribes `handler` and clears the instance.
template <class T>
void ReleaseSceneService(T* self, void (T::*handler)(engine::Scene, engine::LoadSceneMode)) {
  if (engine::Singleton<T>::Get().get() != self) return;
  engine::SceneManager::sceneLoaded().Remove(self, handler);
  engine::Singleton<T>::Release(self);
}

}  // namespace Zor::Presentation
