/*
 * Finds outdated title texts by searching the live text components, so their owners need no
 * registration. Awake claims the singleton, subscribes to scene loads and starts the first
 * ApplyDelayed itself; each later load starts another, whose passes run every text through
 * Rebrand. The coroutines share no state, so overlapping ones from quick loads only repeat work.
 */
#include "lobby/QamBrandConsistencyRuntime.h"

#include "engine/core/Singleton.h"
#include "engine/ui/Text.h"

namespace Zor::Presentation {

void QamBrandConsistencyRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamBrandConsistencyRuntime>();
}

engine::Ref<QamBrandConsistencyRuntime> QamBrandConsistencyRuntime::Instance() {
  return engine::Singleton<QamBrandConsistencyRuntime>::Get();
}

void QamBrandConsistencyRuntime::Awake() {
  if (!engine::Singleton<QamBrandConsistencyRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &QamBrandConsistencyRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(ApplyDelayed());
}

void QamBrandConsistencyRuntime::OnDestroy() {
  // Set only after a won claim, so a rejected duplicate neither unsubscribes nor releases the
  // singleton.
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamBrandConsistencyRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamBrandConsistencyRuntime>::Release(this);
}

void QamBrandConsistencyRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  StartCoroutine(ApplyDelayed());
}

engine::Routine QamBrandConsistencyRuntime::ApplyDelayed() {
  co_await engine::NextFrame();
  co_await engine::WaitForSecondsRealtime(0.25);
  Apply();
  co_await engine::WaitForSecondsRealtime(0.75);
  Apply();
}

std::string QamBrandConsistencyRuntime::Rebrand(const std::string& text) {
  if (text.find("ZOR // CINDREL") != std::string::npos || text.find("ZOR // Cindrel") != std::string::npos) {
    return std::string(Brand);
  }
  // Whole-string match: "ZOR stores your profile" stays.
  if (text == "ZOR") return "QAM";
  return text;
}

void QamBrandConsistencyRuntime::Apply() {
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    std::string rebranded = Rebrand(text->text());
    // Rebrand leaves its own results alone, so a second pass writes nothing to texts already
    // changed.
    if (rebranded != text->text()) text->SetText(rebranded);
  }
}

}  // namespace Zor::Presentation
