/*
 * Keeps one picture in the lobby's section window in step with the chosen loadout. Bootstrap
 * creates the service, Awake claims the single instance and subscribes to scene loads, and from
 * then on a delayed coroutine and a timer in Update both lead to RefreshLoadoutArt. That makes
 * sure the atlas is loaded and passes on to RefreshWeaponPreview, which hides the picture or
 * points it at the cell for the current loadout name. Everything is read afresh at each refresh,
 * so no change event is needed.
 */
#include "lobby/QamRealisticArtRuntime.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "engine/ui/RectTransform.h"
#include "lobby/LobbyGameplayProgress.h"
#include "lobby/SectionPreviewPicture.h"

namespace Zor::Presentation {
namespace {

namespace Picture = SectionPreviewPicture;

bool InLobby() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby"); }

// Words must be lower case, since they are searched for in a lower-cased name.
struct TileRow {
  std::initializer_list<std::string_view> words;
  int tile;
};

// In table order: the first row with a word in the name wins.
const TileRow kTiles[] = {
    {{"smg", "scout"}, 3}, {{"sniper"}, 4}, {{"marksman", "dmr"}, 2}, {{"heavy"}, 1}, {{"shotgun"}, 1},
};

}  // namespace

void QamRealisticArtRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamRealisticArtRuntime>();
}

engine::Ref<QamRealisticArtRuntime> QamRealisticArtRuntime::Instance() {
  return engine::Singleton<QamRealisticArtRuntime>::Get();
}

// A second instance fails the claim and returns before subscribed_ is set, so its OnDestroy
// neither unsubscribes nor releases the claim of the first.
void QamRealisticArtRuntime::Awake() {
  if (!engine::Singleton<QamRealisticArtRuntime>::ClaimPersistent(this)) return;
  weaponAtlas = engine::Resources::Load<engine::Texture>(AtlasPath);
  engine::SceneManager::sceneLoaded().Add(this, &QamRealisticArtRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(RefreshDelayed());
}

void QamRealisticArtRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamRealisticArtRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamRealisticArtRuntime>::Release(this);
}

// The picture is a child of the old scene's window, so the reference is dropped and a new picture
// is made when a loadout page next opens.
void QamRealisticArtRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  weaponImage.reset();
  StartCoroutine(RefreshDelayed());
}

engine::Routine QamRealisticArtRuntime::RefreshDelayed() {
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  co_await engine::WaitForSecondsRealtime(0.25);
  RefreshLoadoutArt();
  co_await engine::WaitForSecondsRealtime(0.75);
  RefreshLoadoutArt();
}

// nextRefresh starts at 0, so the first frame refreshes at once. Unscaled time keeps this going
// while the game's time scale is 0.
void QamRealisticArtRuntime::Update() {
  const float now = engine::Time::unscaledTime();
  if (now < nextRefresh) return;
  nextRefresh = now + RefreshInterval;
  if (InLobby()) RefreshLoadoutArt();
}

bool QamRealisticArtRuntime::ContainsLoadoutTitle(const engine::GameObject& modal) {
  return Picture::AnyTextContains(modal, true, "SectionTitle", {"loadout", "عتاد", "تجهيز"});
}

// Words match anywhere in the name, and table order settles conflicts: "heavy sniper" gives 4
// because the sniper row comes before the heavy one.
int QamRealisticArtRuntime::WeaponTile(std::string_view loadout) {
  const std::string name = engine::ToLowerInvariant(loadout);
  for (const auto& row : kTiles) {
    for (std::string_view word : row.words) {
      if (name.find(word) != std::string::npos) return row.tile;
    }
  }
  return 0;
}

engine::Rect QamRealisticArtRuntime::AtlasRect(int tile, int columns, int rows) {
  // A grid needs a cell at least: no size divides by zero.
  columns = std::max(1, columns);
  rows = std::max(1, rows);
  // In C++ the remainder of a negative number is negative: -2 % 5 is -2, which the clamp turns
  // into column 0. Tile 7 in a 5 x 1 grid gives column 2, with row 1 clamped to 0.
  const int column = std::clamp(tile % columns, 0, columns - 1);
  const int row = std::clamp(tile / columns, 0, rows - 1);
  const float width = 1.0f / static_cast<float>(columns);
  const float height = 1.0f / static_cast<float>(rows);
  // Rows count from the top but v runs from the bottom, hence the subtraction: tile 5 in a 4 x 4
  // grid is column 1, row 1, so x = 0.25 and y = 1 - 2 x 0.25 = 0.5.
  return engine::Rect(static_cast<float>(column) * width, 1.0f - static_cast<float>(row + 1) * height, width, height);
}

void QamRealisticArtRuntime::RefreshLoadoutArt() {
  if (!InLobby()) return;
  if (!weaponAtlas) weaponAtlas = engine::Resources::Load<engine::Texture>(AtlasPath);
  RefreshWeaponPreview();
}

void QamRealisticArtRuntime::RefreshWeaponPreview() {
  engine::GameObject* modal = engine::GameObject::Find(Picture::ModalName);
  if (!modal || !modal->activeInHierarchy() || !ContainsLoadoutTitle(*modal)) {
    // weaponImage is still empty here until a loadout page has been open once in this scene.
    Picture::Hide(weaponImage.get());
    return;
  }
  if (!modal->GetComponent<engine::RectTransform>() || !weaponAtlas) return;
  if (!weaponImage) weaponImage = Picture::Create(modal->transform(), WeaponImageName);
  weaponImage->SetTexture(weaponAtlas);
  weaponImage->SetUvRect(AtlasRect(WeaponTile(Lobby::LobbyGameplayProgress::LoadoutName()), AtlasColumns, 1));
  Picture::Show(*weaponImage);
}

}  // namespace Zor::Presentation
