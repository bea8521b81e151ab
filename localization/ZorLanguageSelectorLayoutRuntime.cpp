/*
 * A one-shot helper that lives on an object of its own: Install creates it, Awake sets the
 * deadline, and Update polls until it can place the button or time runs out, then destroys that
 * object.
 */
#include "localization/ZorLanguageSelectorLayoutRuntime.h"

#include "engine/text/Text.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Localization {

void ZorLanguageSelectorLayoutRuntime::Install() {
  if (!engine::Application::Current()) return;
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) return;
  if (engine::FindObjectOfType<ZorLanguageSelectorLayoutRuntime>(true)) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<ZorLanguageSelectorLayoutRuntime>();
}

void ZorLanguageSelectorLayoutRuntime::Awake() { stopAt = engine::Time::unscaledTime() + GiveUpAfter; }

void ZorLanguageSelectorLayoutRuntime::Update() {
  const float now = engine::Time::unscaledTime();
  if (now < nextTry) return;
  // Set before the search, so a failed attempt also waits for the full interval.
  nextTry = now + RetryInterval;
  engine::GameObject* selector = engine::GameObject::Find("LanguageSelector");
  engine::GameObject* safeRoot = engine::GameObject::Find("SafeRoot");
  if (!selector || !safeRoot) {
    // The deadline counts only after a failed search; an attempt that finds both objects still
    // moves the button.
    if (now > stopAt) engine::Destroy(gameObject());
    return;
  }
  if (auto* rect = selector->GetComponent<engine::RectTransform>()) {
    selector->transform()->SetParent(safeRoot->transform(), false);
    rect->SetAnchorMin({0.51f, 0.905f});
    rect->SetAnchorMax({0.68f, 0.972f});
    // Zero offsets make the button fill its anchor rectangle exactly.
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetOffsetMax({0.0f, 0.0f});
    selector->transform()->SetAsLastSibling();
  }
  engine::Destroy(gameObject());
}

}  // namespace Zor::Localization
