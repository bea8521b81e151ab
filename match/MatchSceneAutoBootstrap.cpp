/*
 * Routes scene loads to the lobby guard or to a new match assembler. Registration hooks the
 * handler to the notification, and EnsureInitialScene feeds it the active scene directly. Both
 * paths share one handler, so it has to tolerate seeing the same scene twice.
 */
#include "match/MatchSceneAutoBootstrap.h"

#include "bots/ProductionBotAgent.h"
#include "engine/core/Engine.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "lobby/LobbyRuntimeGuard.h"
#include "match/MatchSceneAssembler.h"
#include "player/MobileInputBridge.h"

namespace Zor::BattleRoyale {

namespace {
/// The subscription flag lives with the application, like the notification it guards.
struct LifecycleState {
  bool subscribed = false;
};
LifecycleState& State() { return engine::PerApplication<LifecycleState>(); }
}  // namespace

bool MatchSceneAutoBootstrap::IsSubscribed() { return State().subscribed; }

void MatchSceneAutoBootstrap::RegisterSceneLifecycle() {
  if (!engine::Application::Current()) return;  // no scenes to follow yet
  auto& state = State();
  // A second Add would subscribe the handler again.
  if (state.subscribed) return;
  engine::SceneManager::sceneLoaded().Add(&MatchSceneAutoBootstrap::HandleSceneLoaded);
  state.subscribed = true;
}

void MatchSceneAutoBootstrap::EnsureInitialScene() {
  HandleSceneLoaded(engine::SceneManager::GetActiveScene(), engine::LoadSceneMode::Single);
}

void MatchSceneAutoBootstrap::HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode /*mode*/) {
  if (!scene.isValid()) return;
  const std::string name = scene.name();
  if (engine::EqualsIgnoreCase(name, "Lobby")) {
    Lobby::LobbyRuntimeGuard::EnsureInstalled();
    return;
  }
  if (!engine::EqualsIgnoreCase(name, "Match")) return;
  if (auto bridge = Input::MobileInputBridge::Instance()) bridge->ResetAll();
  // Both resets must precede the assembler, which may already spawn bots while it is being
  // created.
  Bots::ProductionBotAgent::ResetForNewMatch();
  // An assembler already in the scene is kept, so a repeated call does not assemble the match
  // twice.
  if (!engine::FindObjectOfType<MatchSceneAssembler>()) {
    // Adding the component assembles the whole match before this returns.
    engine::GameObject::Create("MatchSceneAssembler")->AddComponent<MatchSceneAssembler>();
  }
}

}  // namespace Zor::BattleRoyale
