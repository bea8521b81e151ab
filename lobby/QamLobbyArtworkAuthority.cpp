/*
 * Puts the lobby background's picture in place again and again for about 3.6 s (24 * 0.15 s), so
 * that an image that appears or is changed after the first pass is still caught. Bootstrap and the
 * scene-load handler both start the same coroutine, which calls Apply. The picture is loaded in
 * Awake and kept in lobbyTexture for all passes.
 */
#include "lobby/QamLobbyArtworkAuthority.h"

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "engine/ui/RawImage.h"

namespace Zor::Presentation {
namespace {

bool InLobby() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby"); }

}  // namespace

void QamLobbyArtworkAuthority::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  auto runtime = engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamLobbyArtworkAuthority>();
  // Both flags are set only after the claim succeeds, so OnDestroy undoes just what this object
  // really did. An authored copy sets neither and can go without touching the service.
  if (!engine::Singleton<QamLobbyArtworkAuthority>::ClaimPersistent(runtime.get())) return;
  runtime->registered_ = true;
  engine::SceneManager::sceneLoaded().Add(runtime.get(), &QamLobbyArtworkAuthority::HandleSceneLoaded);
  runtime->subscribed_ = true;
  // The scene already open raised its load event before the subscription above, so its run is
  // started by hand.
  runtime->StartCoroutine(runtime->ApplyWhenReady());
}

engine::Ref<QamLobbyArtworkAuthority> QamLobbyArtworkAuthority::Instance() {
  return engine::Singleton<QamLobbyArtworkAuthority>::Get();
}

// Also on an authored object: it loads its picture and waits to be applied.
void QamLobbyArtworkAuthority::Awake() {
  lobbyTexture = engine::Resources::Load<engine::Texture>(TexturePath);
  if (!lobbyTexture) engine::Log::Error("QAM lobby artwork authority: missing Resources/QAM/UI/qam_lobby_modern_v2");
}

void QamLobbyArtworkAuthority::OnDestroy() {
  if (subscribed_) engine::SceneManager::sceneLoaded().Remove(this, &QamLobbyArtworkAuthority::HandleSceneLoaded);
  subscribed_ = false;
  if (registered_) engine::Singleton<QamLobbyArtworkAuthority>::Release(this);
}

void QamLobbyArtworkAuthority::HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  if (engine::EqualsIgnoreCase(scene.name(), "Lobby")) StartCoroutine(ApplyWhenReady());
}

engine::Routine QamLobbyArtworkAuthority::ApplyWhenReady() {
  if (!InLobby()) co_return;
  for (int pass = 0; pass < 24; ++pass) {
    Apply();
    co_await engine::WaitForSecondsRealtime(0.15);
  }
}

void QamLobbyArtworkAuthority::Apply() {
  // A load that failed in Awake is tried again on each pass; until it succeeds the background
  // stays untouched.
  if (!lobbyTexture) lobbyTexture = engine::Resources::Load<engine::Texture>(TexturePath);
  if (!lobbyTexture) return;
  for (engine::RawImage* image : engine::FindObjectsOfType<engine::RawImage>(true)) {
    engine::GameObject* go = image->gameObject();
    if (!engine::EqualsIgnoreCase(go->name(), "LobbyBackground")) continue;
    image->SetTexture(lobbyTexture);
    // The full rectangle removes any crop and white leaves the picture's own colours unchanged.
    image->SetUvRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    image->SetColor(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    image->SetRaycastTarget(false);
    if (!go->activeSelf()) go->SetActive(true);
    image->transform()->SetAsFirstSibling();
  }
}

}  // namespace Zor::Presentation
