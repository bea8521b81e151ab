/*
 * Replaces the lobby arrows' click handling with a wrap-around walk over six soldier ids. One
 * component claims the singleton, listens for scene loads, and after each load, as after its own
 * Awake, starts a delayed routine that rebinds both arrows to Cycle. Cycle holds no index of its
 * own: it derives the current one from the id in LobbyState, writes the new id back there and then
 * asks the lobby screen to save it.
 */
#include "lobby/QamSixCharacterSelectionRuntime.h"

#include <fmt/format.h>

#include "backend/LobbyState.h"
#include "engine/core/Singleton.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "engine/ui/Button.h"
#include "lobby/ProductionLobbyUiInstaller.h"

namespace Zor::Presentation {
namespace {

constexpr std::string_view kSoldierPrefix = "soldier_";

}  // namespace

void QamSixCharacterSelectionRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamSixCharacterSelectionRuntime>();
}

engine::Ref<QamSixCharacterSelectionRuntime> QamSixCharacterSelectionRuntime::Instance() {
  return engine::Singleton<QamSixCharacterSelectionRuntime>::Get();
}

void QamSixCharacterSelectionRuntime::Awake() {
  // A second instance fails the claim and returns before subscribing, so subscribed_ stays false
  // and its OnDestroy neither unsubscribes nor releases the singleton.
  if (!engine::Singleton<QamSixCharacterSelectionRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &QamSixCharacterSelectionRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(BindDelayed());
}

void QamSixCharacterSelectionRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamSixCharacterSelectionRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamSixCharacterSelectionRuntime>::Release(this);
}

void QamSixCharacterSelectionRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  StartCoroutine(BindDelayed());
}

engine::Routine QamSixCharacterSelectionRuntime::BindDelayed() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) co_return;
  for (int i = 0; i < BindDelayFrames; ++i) co_await engine::NextFrame();
  BindArrow("Prev", -1);
  BindArrow("Next", 1);
}

int QamSixCharacterSelectionRuntime::ParseIndex(std::string_view id) {
  if (id.empty() || !engine::StartsWithIgnoreCase(id, kSoldierPrefix)) return 2;
  const auto number = engine::ParseInt(id.substr(kSoldierPrefix.size()));
  // A well-formed number outside the range falls back too: "soldier_07" counts as 2, so Next leads
  // to soldier_03.
  if (!number || *number < 1 || *number > 6) return 2;
  return *number;
}

void QamSixCharacterSelectionRuntime::Cycle(int delta) {
  auto state = Lobby::LobbyState::Instance();
  if (!state) return;
  const int current = ParseIndex(state->SelectedCharacterId());
  // The remainder keeps the sign of its left side. Stepping back from 1 gives (1 - 1 - 1) % 6 =
  // -1, lifted to 5 and written as soldier_06; stepping on from 6 gives 6 % 6 = 0, so soldier_01.
  int r = (current - 1 + delta) % 6;
  if (r < 0) r += 6;
  state->SetCharacter(fmt::format("{}{:02d}", kSoldierPrefix, r + 1));
  // The arrows' own handler saved each choice; taking it over must not stop that.
  if (auto* screen = engine::FindObjectOfType<Lobby::ProductionLobbyUiInstaller>()) screen->PersistProfileSelection();
}

void QamSixCharacterSelectionRuntime::BindArrow(std::string_view name, int delta) {
  engine::GameObject* panel = engine::GameObject::Find("ModePanel");
  if (!panel) return;
  engine::Transform* arrow = nullptr;
  for (engine::Transform* child : panel->transform()->children()) {
    if (child->gameObject()->name() == name) {
      arrow = child;
      break;
    }
  }
  auto* button = arrow ? arrow->gameObject()->GetComponent<engine::Button>() : nullptr;
  if (!button) return;
  // Clearing first keeps one step per click, both against the button's earlier handler and when a
  // later scene load binds the same button again.
  button->onClick.Clear();
  button->onClick.Add([delta] { Cycle(delta); });
}

}  // namespace Zor::Presentation
