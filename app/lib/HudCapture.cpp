/*
 * Checks once per frame whether a moment of the match has come, and if so writes a picture and
 * appends a text block to account_. Observe tests the moments in a fixed order and takes at most
 * one capture per call. Each flag is set before Take runs, so a capture that fails to write is not
 * tried again. ObserveEnd keeps no flag: each call made in the lobby scene adds another block.
 */
#include "app/lib/HudCapture.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"

namespace Zor::App {
namespace {

/// How many of the sixteen action buttons are shown.
int ShownButtons() {
  engine::GameObject* canvas = engine::GameObject::Find(Hud::MobileMatchControlsInstaller::kCanvasName);
  if (!canvas) return 0;
  int shown = 0;
  for (const auto& button : Hud::MobileMatchControlsInstaller::kButtons) {
    engine::Transform* t = canvas->transform()->Find(std::string(button.name));
    // A button that is itself on but sits under a hidden parent is not counted, since
    // activeInHierarchy takes the parents into account.
    if (t && t->gameObject()->activeInHierarchy()) ++shown;
  }
  return shown;
}

}  // namespace

std::string HudCapture::FormatScreenTexts(const std::vector<engine::testing::UITestDriver::CanvasTexts>& screen) {
  std::string out;
  for (const auto& canvas : screen) {
    out += fmt::format("  {} ({}): {}\n", canvas.canvas, canvas.sortingOrder,
                       canvas.texts.empty() ? std::string("(no text)") : engine::Join(canvas.texts, " | "));
  }
  return out;
}

std::string HudCapture::ResultsLines() {
  return engine::Join(engine::testing::UITestDriver::VisibleTexts("ResultsPanel"), " | ");
}

void HudCapture::Observe(long long frame) {
  if (Done()) return;
  auto manager = BattleRoyale::MatchManager::Instance();
  // The end is tested before the elimination, so when both fall in the same frame the results
  // picture is taken and Done() then stops the spectator picture from following.
  if (manager && manager->MatchEnded()) {
    finishedTaken_ = true;
    Take("match finished", "hud-finished.png", frame);
    return;
  }
  BattleRoyale::MatchParticipant* local = Hud::HudCanvasBuilder::FindLocalParticipant();
  if (!local) return;
  if (!eliminatedTaken_ && local->Placement() > 0 && !local->IsAlive()) {
    eliminatedTaken_ = true;
    Take("local player eliminated", "hud-eliminated.png", frame);
    return;
  }
  if (!engine::GameObject::Find(Hud::MobileMatchControlsInstaller::kCanvasName)) return;
  auto* seat = local->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* chute = local->GetComponent<BattleRoyale::ParachuteController>();
  if (!aboardTaken_ && seat && seat->IsAboard()) {
    aboardTaken_ = true;
    Take("aboard the plane", "hud-aboard.png", frame);
    return;
  }
  // Without a seat component this stays false and no landed picture is taken; a missing parachute
  // counts as a closed one.
  const bool landed = seat && seat->HasJumped() && !(chute && chute->IsActive());
  if (landedTaken_) return;
  if (!landed || ShownButtons() != 16) {
    // A single frame with a button hidden starts the wait over; the negative value means that no
    // wait is running.
    landedSince_ = -1.0;
    return;
  }
  const double now = engine::Time::unscaledTimeAsDouble();
  if (landedSince_ < 0.0) landedSince_ = now;
  // If all sixteen buttons first show at 45.00 s, the picture comes with the first frame at or
  // after 45.25 s, provided none was hidden in between.
  if (now - landedSince_ >= kSettleSeconds) {
    landedTaken_ = true;
    Take("landed", "hud-landed.png", frame);
  }
}

void HudCapture::ObserveEnd(long long frame) {
  if (engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) {
    Take("lobby at the end", "lobby.png", frame);
  }
}

void HudCapture::Take(const char* moment, const char* fileName, long long frame) {
  const std::string path = (std::filesystem::path(directory_) / fileName).string();
  const auto started = std::chrono::steady_clock::now();
  const bool written = engine::ScreenCapture::CaptureScreenshot(path);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  account_ += fmt::format("HUD dump, {} (frame {}, {:.1f} s): {}\n", moment, frame, engine::Time::timeAsDouble(),
                          written ? fmt::format("{} ({} x {}, written in {:.0f} ms)", path, engine::Screen::width(),
                                                engine::Screen::height(), ms)
                                  : std::string("the capture could not be written"));
  // The texts are added even when the picture could not be written, so the account still tells
  // what was on screen.
  account_ += FormatScreenTexts(engine::testing::UITestDriver::ScreenTexts());
}

}  // namespace Zor::App
