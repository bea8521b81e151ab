/*
 * Polls the lobby for an open section window and lays one picture over it, created on first need
 * and afterwards only shown or hidden. Awake claims the singleton slot, loads the texture and
 * subscribes to scene loads; the delayed coroutine and the Update timer both end in Refresh, which
 * decides from the current scene state. The preview reference is dropped at each scene load, so
 * the next match builds a new picture under the new window.
 */
#include "lobby/QamParachutePreviewRuntime.h"

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "engine/ui/RectTransform.h"
#include "lobby/SectionPreviewPicture.h"

namespace Zor::Presentation {

namespace Picture = SectionPreviewPicture;

void QamParachutePreviewRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamParachutePreviewRuntime>();
}

engine::Ref<QamParachutePreviewRuntime> QamParachutePreviewRuntime::Instance() {
  return engine::Singleton<QamParachutePreviewRuntime>::Get();
}

void QamParachutePreviewRuntime::Awake() {
  // A second instance stops here with subscribed_ still false, so its OnDestroy neither
  // unsubscribes nor releases the slot.
  if (!engine::Singleton<QamParachutePreviewRuntime>::ClaimPersistent(this)) return;
  texture = engine::Resources::Load<engine::Texture>(TexturePath);
  engine::SceneManager::sceneLoaded().Add(this, &QamParachutePreviewRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(RefreshDelayed());
}

void QamParachutePreviewRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamParachutePreviewRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamParachutePreviewRuntime>::Release(this);
}

void QamParachutePreviewRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  preview.reset();
  StartCoroutine(RefreshDelayed());
}

engine::Routine QamParachutePreviewRuntime::RefreshDelayed() {
  for (int i = 0; i < 10; ++i) co_await engine::NextFrame();
  Refresh();
}

void QamParachutePreviewRuntime::Update() {
  const float now = engine::Time::unscaledTime();
  if (now < nextRefresh) return;
  // Counts from now, not from the old deadline, so a long frame causes one refresh: after 10.0 s
  // the next is due at 10.35 s.
  nextRefresh = now + RefreshInterval;
  Refresh();
}

bool QamParachutePreviewRuntime::ContainsParachuteText(const engine::GameObject& root) {
  return Picture::AnyTextContains(root, false, "", {"parachute", "مظلة", "المظلة"});
}

void QamParachutePreviewRuntime::Refresh() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) return;
  // Tries again when the load in Awake found nothing.
  if (!texture) texture = engine::Resources::Load<engine::Texture>(TexturePath);
  if (!texture) return;
  engine::GameObject* modal = engine::GameObject::Find(Picture::ModalName);
  if (modal && modal->activeInHierarchy() && ContainsParachuteText(*modal)) {
    if (!preview) {
      if (!modal->GetComponent<engine::RectTransform>()) return;
      preview = Picture::Create(modal->transform(), PreviewName);
    }
    preview->SetTexture(texture);
    Picture::Show(*preview);
    return;
  }
  Picture::Hide(preview.get());
}

}  // namespace Zor::Presentation
