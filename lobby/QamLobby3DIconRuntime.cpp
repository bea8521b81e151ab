/*
 * Gives lobby buttons an icon cut from one atlas texture, chosen by words in the button's name or
 * label. Awake and scene loads start a coroutine that runs Apply twice. Apply visits the buttons,
 * ResolveTile turns each into lower-case text, TileFor looks that up in the menu table, and Attach
 * creates or reuses the icon child. Buttons without a known word are left alone.
 */
#include "lobby/QamLobby3DIconRuntime.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "localization/ZorArabicTextRuntime.h"

namespace Zor::Presentation {
namespace {

// The tile is an index into a 4 by 4 atlas. Latin words must be written in lower case, because the
// text they are compared with has been lowered.
struct MenuRow {
  int tile;
  std::initializer_list<std::string_view> words;
};

// In table order: the first row with a word in the value wins.
const MenuRow kMenus[] = {
    {0, {"start", "ابدأ", "بدء"}},
    {1, {"setting", "إعداد", "اعداد"}},
    {2, {"mission", "مهام"}},
    {3, {"team", "squad", "فريق"}},
    {4, {"account", "حساب"}},
    {5, {"loadout", "weapon", "عتاد", "سلاح"}},
    {6, {"store", "shop", "متجر"}},
    {7, {"message", "mail", "رسائل"}},
    {8, {"map", "خريطة"}},
    {9, {"stat", "إحص", "احص"}},
    {10, {"sound", "audio", "صوت"}},
    {11, {"inventory", "backpack", "حقيبة", "مخزن"}},
};

}  // namespace

void QamLobby3DIconRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamLobby3DIconRuntime>();
}

engine::Ref<QamLobby3DIconRuntime> QamLobby3DIconRuntime::Instance() {
  return engine::Singleton<QamLobby3DIconRuntime>::Get();
}

void QamLobby3DIconRuntime::Awake() {
  if (!engine::Singleton<QamLobby3DIconRuntime>::ClaimPersistent(this)) return;
  atlas = engine::Resources::Load<engine::Texture>(AtlasPath);
  engine::SceneManager::sceneLoaded().Add(this, &QamLobby3DIconRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(ApplyDelayed());
}

void QamLobby3DIconRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamLobby3DIconRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamLobby3DIconRuntime>::Release(this);
}

void QamLobby3DIconRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(ApplyDelayed()); }

engine::Routine QamLobby3DIconRuntime::ApplyDelayed() {
  co_await engine::NextFrame();
  // The second apply comes about 0.9 s after the start and reaches buttons that were created or
  // relabelled after the first.
  co_await engine::WaitForSecondsRealtime(0.2);
  Apply();
  co_await engine::WaitForSecondsRealtime(0.7);
  Apply();
}

// Matches substrings and respects case, so callers pass lowered text. "team stats" gives 3,
// because the "team" row comes before the "stat" row, and "restart" gives 0. Without a match the
// result is -1.
int QamLobby3DIconRuntime::TileFor(std::string_view value) {
  for (const auto& row : kMenus) {
    for (std::string_view word : row.words) {
      if (value.find(word) != std::string_view::npos) return row.tile;
    }
  }
  return -1;
}

int QamLobby3DIconRuntime::ResolveTile(const engine::Button& button) {
  // The space keeps a word from forming across the join between name and label.
  std::string value = button.gameObject()->name() + " ";
  if (auto* label = button.gameObject()->GetComponentInChildren<engine::Text>(true)) value += Localization::ZorArabicTextRuntime::LogicalText(*label);
  // The menu words are ASCII or Arabic (which has no case): lower-casing the ASCII letters is enough.
  for (char& c : value) {
    // Bytes of multi-byte UTF-8 characters lie outside A to Z, so Arabic text passes through
    // unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return TileFor(value);
}

// Tiles count from the top left, while v grows upwards, hence the subtraction from 1. Tile 6 is
// column 2, row 1, which gives x 0.5 and y 1 - 2 * 0.25 = 0.5.
engine::Rect QamLobby3DIconRuntime::TileUv(int tile) {
  const float column = static_cast<float>(tile % 4);
  const float row = std::floor(static_cast<float>(tile) / 4.0f);
  return engine::Rect(column * 0.25f, 1.0f - (row + 1.0f) * 0.25f, 0.25f, 0.25f);
}

void QamLobby3DIconRuntime::Attach(engine::Transform* parent, int tile) {
  engine::RawImage* icon = nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    engine::Transform* child = parent->GetChild(i);
    // Reusing the child by name keeps the second apply from stacking another icon on the button.
    if (child->gameObject()->name() == IconName) {
      icon = child->gameObject()->GetComponent<engine::RawImage>();
      if (!icon) icon = child->gameObject()->AddComponent<engine::RawImage>().get();
      break;
    }
  }
  if (!icon) {
    icon = Hud::HudCanvasBuilder::CreateRawImage(parent, IconName, nullptr, engine::Rect(0.0f, 0.0f, 1.0f, 1.0f),
                                                 engine::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
    // Placed only on creation, at the left of the button; a reused icon keeps its rectangle.
    Hud::HudCanvasBuilder::Stretch(icon->rectTransform(), {0.02f, 0.12f}, {0.23f, 0.88f});
  }
  icon->SetTexture(atlas);
  icon->SetColor(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  // Set on reused icons too, so a button whose text now matches another row changes its tile.
  icon->SetUvRect(TileUv(tile));
}

void QamLobby3DIconRuntime::Apply() {
  // The scene is checked here because the coroutine starts after any scene load and may still be
  // waiting when the scene changes.
  if (!atlas || !engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) return;
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>(true)) {
    const int tile = ResolveTile(*button);
    if (tile >= 0) Attach(button->transform(), tile);
  }
}

}  // namespace Zor::Presentation
