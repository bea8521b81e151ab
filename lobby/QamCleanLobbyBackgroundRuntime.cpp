/*
 * Keeps one stretched picture at the back of the lobby UI by repeating the same lookup-and-repair
 * step instead of building it once. Bootstrap creates the host object; Awake claims the singleton
 * slot, loads the texture, subscribes to scene loads and starts the coroutine, which later scene
 * loads start again. Each Apply looks up its objects by name, so it copes with objects that appear
 * some frames after the load. The passes share the texture and the image reference.
 */
#include "lobby/QamCleanLobbyBackgroundRuntime.h"

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Presentation {
namespace {

bool InLobby() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby"); }

}  // namespace

void QamCleanLobbyBackgroundRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamCleanLobbyBackgroundRuntime>();
}

engine::Ref<QamCleanLobbyBackgroundRuntime> QamCleanLobbyBackgroundRuntime::Instance() {
  return engine::Singleton<QamCleanLobbyBackgroundRuntime>::Get();
}

void QamCleanLobbyBackgroundRuntime::Awake() {
  // A second instance fails the claim and leaves with subscribed_ still false, so its OnDestroy
  // neither unsubscribes nor releases the slot of the first.
  if (!engine::Singleton<QamCleanLobbyBackgroundRuntime>::ClaimPersistent(this)) return;
  modernLobby = engine::Resources::Load<engine::Texture>(TexturePath);
  engine::SceneManager::sceneLoaded().Add(this, &QamCleanLobbyBackgroundRuntime::HandleSceneLoaded);
  subscribed_ = true;
  // Serves the scene that is already active; the handler covers later loads.
  StartCoroutine(ApplyRoutine());
}

void QamCleanLobbyBackgroundRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamCleanLobbyBackgroundRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamCleanLobbyBackgroundRuntime>::Release(this);
}

void QamCleanLobbyBackgroundRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // Forgets the previous scene's image, so the next Apply searches by name and builds a new one if
  // none is found.
  runtimeBackground = nullptr;
  StartCoroutine(ApplyRoutine());
}

engine::Routine QamCleanLobbyBackgroundRuntime::ApplyRoutine() {
  if (!InLobby()) co_return;
  for (int i = 0; i < 12; ++i) {
    co_await engine::NextFrame();
    Apply();
  }
  co_await engine::WaitForSecondsRealtime(0.75);
  Apply();
}

engine::RectTransform* QamCleanLobbyBackgroundRuntime::FindLobbyRoot() {
  for (const char* name : {"SafeRoot", "ProductionLobbyCanvas"}) {
    if (auto* go = engine::GameObject::Find(name)) {
      // A named object without a RectTransform is passed over, and the search goes on with the
      // next candidate.
      if (auto* rect = go->GetComponent<engine::RectTransform>()) return rect;
    }
  }
  if (auto* canvas = engine::FindObjectOfType<engine::Canvas>()) return canvas->GetComponent<engine::RectTransform>();
  return nullptr;
}

void QamCleanLobbyBackgroundRuntime::Apply() {
  for (const char* obsolete : {"QAM_RealisticLogo", "QAM_RealisticCharacterPreview"}) {
    if (auto* go = engine::GameObject::Find(obsolete)) engine::Destroy(go);
  }
  if (auto* art = engine::GameObject::Find("ZOR_FIXED_LOBBY_ART")) art->SetActive(false);
  // Tries again when an earlier load gave nothing; until one succeeds, the pass ends before it
  // touches any background.
  if (!modernLobby) modernLobby = engine::Resources::Load<engine::Texture>(TexturePath);
  if (!modernLobby) return;
  engine::RectTransform* root = FindLobbyRoot();
  if (!root) return;
  if (!runtimeBackground) {
    // Adopting an image that already carries the name keeps repeated passes from adding a second
    // one.
    if (auto* existing = engine::GameObject::Find(BackgroundName)) runtimeBackground = existing->GetComponent<engine::RawImage>();
  }
  if (!runtimeBackground) {
    engine::RawImage* image = Hud::HudCanvasBuilder::CreateRawImage(
        root->transform(), BackgroundName, nullptr, engine::Rect(0.0f, 0.0f, 1.0f, 1.0f),
        engine::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
    Hud::HudCanvasBuilder::Stretch(image->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
    runtimeBackground = image;
  }
  engine::RawImage* background = runtimeBackground.get();
  background->SetTexture(modernLobby);
  background->SetColor(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  background->SetUvRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
  background->SetRaycastTarget(false);
  // Siblings draw in order, so the first lies behind the rest. Repeating this in each pass
  // corrects children inserted in front of it since.
  background->transform()->SetAsFirstSibling();
  if (auto* legacy = engine::GameObject::Find("LobbyBackground"); legacy && legacy != background->gameObject()) {
    // Only the image components are switched off. The object stays active, so its children can
    // still draw.
    if (auto* image = legacy->GetComponent<engine::Image>()) image->SetEnabled(false);
    if (auto* raw = legacy->GetComponent<engine::RawImage>()) raw->SetEnabled(false);
  }
}

}  // namespace Zor::Presentation
