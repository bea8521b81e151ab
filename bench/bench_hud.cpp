// The match screen's HUD at 32 participants: one frame with the status HUD, four live kill-feed rows, both cue
// arrows showing, the optic overlay up (aiming with a magnifying sight), the spectator view and the results screen
// idle, against the same frame without the HUD. Steady frames change no read-out, so they must write no text and
// move no rectangle (the counters); a third case changes the health read-out every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "hud/DirectionalCueRuntime.h"
#include "hud/KillFeedBus.h"
#include "hud/KillFeedController.h"
#include "hud/OpticOverlayRuntime.h"
#include "hud/RuntimeSpectatorController.h"
#include "hud/RuntimeStatusHudInstaller.h"
#include "hud/StarterResultsUiInstaller.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "match/SafeZoneDamageApplier.h"
#include "match/SafeZonePlan.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/WeaponAttachmentDefinition.h"
#include "player/testing/TouchTestScene.h"

namespace {

using Zor::BattleRoyale::MatchParticipant;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kParticipants = 32;

/// The match: manager, zone, the local player with its starter weapons and 31 bots round it, all Active.
MatchParticipant* BuildMatch() {
  engine::Screen::SetResolution(1920, 1080);
  Zor::Testing::MakeMainCamera();
  Zor::Testing::MakeGround();
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<Zor::BattleRoyale::MatchManager>().get();
  manager->autoStart = false;
  auto zone = engine::GameObject::Create("RuntimeSafeZone")->AddComponent<Zor::BattleRoyale::SafeZoneController>();
  zone->ConfigurePlan(std::make_shared<Zor::BattleRoyale::SafeZonePlan>(), nullptr);
  MatchParticipant* local = Zor::Testing::MakeLocalPlayer();
  // Nobody dies during the run: the steady frame stays steady however long the benchmark runs.
  if (auto* zoneDamage = local->GetComponent<Zor::BattleRoyale::SafeZoneDamageApplier>()) zoneDamage->SetEnabled(false);
  for (int i = 1; i < kParticipants; ++i) {
    auto* bot = engine::GameObject::Create("Bot " + std::to_string(i));
    bot->transform()->SetPosition({20.0f * static_cast<float>(i % 8) - 70.0f, 0.0f, 15.0f * static_cast<float>(i / 8)});
    bot->AddComponent<Zor::Player::PlayerVitals>();
    bot->AddComponent<MatchParticipant>()->ConfigureAsBot("Bot " + std::to_string(i));
  }
  manager->StartMatch();
  return local;
}

void InstallHud(MatchParticipant* local) {
  using namespace Zor::Hud;
  StarterResultsUiInstaller::EnsureInstalled();
  RuntimeStatusHudInstaller::EnsureInstalled();
  KillFeedController::InstallAfterSceneLoad();
  DirectionalCueRuntime::Install();
  OpticOverlayRuntime::Install();
  RuntimeSpectatorController::Install();
  // Four rows that stay.
  auto* feed = engine::FindObjectOfType<KillFeedController>();
  feed->entryLifetime = 1e9f;
  std::vector<MatchParticipant*> all = engine::FindObjectsOfType<MatchParticipant>();
  for (int i = 0; i < 4; ++i)
    KillFeedBus::Report(all[static_cast<std::size_t>(i + 1)], all[static_cast<std::size_t>(i + 5)]);
  // Both cue arrows up for good.
  auto* cues = engine::FindObjectOfType<DirectionalCueRuntime>();
  cues->nearSeconds = cues->farSeconds = 1e9f;
  cues->ShowNear(local->transform()->position() + engine::Vector3(0.0f, 0.0f, -10.0f));
  cues->ShowFar(local->transform()->position() + engine::Vector3(-100.0f, 0.0f, 0.0f));
  // Aiming with a magnifying sight.
  auto* weapon = local->GetComponent<Zor::Inventory::PlayerInventory>()->ActiveWeapon();
  auto sight = std::make_shared<Zor::Combat::WeaponAttachmentDefinition>();
  sight->adsFovOffset = -15.0f;
  weapon->TryEquipAttachment(sight);
  weapon->SetAimState(true);
}

/// Every text of the scene with what it shows, to tell whether a frame wrote any.
std::vector<std::string> TextSnapshot() {
  std::vector<std::string> out;
  for (auto* text : engine::FindObjectsOfType<engine::Text>(true)) {
    out.push_back(text->text() + "|" + std::to_string(text->fontSize()));
  }
  return out;
}

void RunFrames(benchmark::State& state, bool hud, bool changeHealth) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  engine::SceneManager::RegisterScene("Match", nullptr);
  engine::SceneManager::Boot("Match", {}, {});
  MatchParticipant* local = BuildMatch();
  if (hud) InstallHud(local);
  for (int i = 0; i < 120; ++i) app.Step(kFrame);  // past the first source searches and spectator rebuilds
  if (hud && !engine::FindObjectOfType<Zor::Hud::OpticOverlayRuntime>()->IsMagnifiedMaskVisible()) {
    state.SkipWithError("the optic overlay is not up");
    return;
  }
  auto* vitals = local->GetComponent<Zor::Player::PlayerVitals>();
  const std::vector<std::string> before = TextSnapshot();
  const std::uint64_t layoutBefore = engine::UISystem::Get()->layoutVersion();
  int frame = 0;
  for (auto _ : state) {
    if (changeHealth) vitals->ApplyAuthoritativeHealth(++frame % 2 ? 61.0f : 60.0f);
    app.Step(kFrame);
  }
  const std::uint64_t layoutAfter = engine::UISystem::Get()->layoutVersion();
  const std::vector<std::string> after = TextSnapshot();
  int changed = 0;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) changed += before[i] != after[i];
  int alive = 0;
  for (auto* p : engine::FindObjectsOfType<MatchParticipant>()) alive += p->IsAlive();
  state.counters["alive"] = alive;
  state.counters["rect_changes_per_frame"] =
      static_cast<double>(layoutAfter - layoutBefore) / static_cast<double>(state.iterations());
  state.counters["texts_changed"] = changed;
}

void BM_FrameWithoutHud(benchmark::State& state) { RunFrames(state, false, false); }
void BM_HudFrameSteady(benchmark::State& state) { RunFrames(state, true, false); }
void BM_HudFrameHealthChanging(benchmark::State& state) { RunFrames(state, true, true); }

BENCHMARK(BM_FrameWithoutHud)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudFrameSteady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudFrameHealthChanging)->Unit(benchmark::kMicrosecond);

}  // namespace
